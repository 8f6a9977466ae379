; Array sum: adds the words of "vector" with loads and stores the total in "suma".
;
;   procasm -o suma_vector.bin -e inicio suma_vector.s
;
; At the end: r2 = 1141 (0x475), r3 = 1000 (the last element), r4 = 0x5AA4,
; r10 = r5 = 0x21C (the address of suma), r11 = 0, and the word at suma holds 1141.

        org   0x100
inicio: or    r10, r0, low(vector) ; r10: address of the next element
        or    r11, r0, low(n)
        ld    r11, r11, 0          ; r11: elements still to add
        or    r2, r0, 0            ; r2: the total
bucle:  ld    r3, r10, 0           ; r3: the element
        add   r2, r2, r3
        add   r10, r10, 4          ; words are 4 bytes apart
        sub   r11, r11, 1
        cmp   r4, r11, 0
        bb1   ne, r4, bucle        ; more elements left: go round again
        or    r5, r0, low(suma)
        st    r2, r5, 0            ; store the total in memory
        stop

        org   0x200
n:      data  6                    ; number of elements
vector: data  3, -1, 100, 0x20, 7, 1000
suma:   data  0                    ; the total goes here
