; Byte copy: copies the text at "origen", up to and including its zero byte, to "destino"
; one byte at a time with ld.bu and st.b.
;
;   procasm -o copia_bytes.bin -e inicio copia_bytes.s
;
; Little-endian (the default): the bytes are read in the order of the text, all 11 are
; copied and r2 = 10; the three words at destino equal the three words at origen.
; Big-endian: byte loads return what byte stores wrote, not the characters of the text in
; order, so the first byte read is the "a" of "Hola" and the zero byte is met after 8 bytes:
; r2 = 8, the first two words are copied and the third stays 0.

        org   0x100
inicio: or    r10, r0, low(origen)  ; r10: address of the next byte to read
        or    r11, r0, low(destino) ; r11: address of the next byte to write
        or    r2, r0, 0             ; r2: bytes copied before the zero byte
bucle:  ld.bu r3, r10, 0            ; r3: the byte, zero-extended
        st.b  r3, r11, 0
        cmp   r4, r3, 0
        bb1   eq, r4, fin           ; the zero byte ends the text; it has been copied too
        add   r10, r10, 1
        add   r11, r11, 1
        add   r2, r2, 1
        br    bucle
fin:    stop

        org   0x200
origen: data  "Hola mundo\0"        ; 11 bytes in three words, the last one padded with zeros
        org   0x220
destino: res  12                    ; three words of zeros
