; Subroutine call and return: "maximo" leaves in r4 the larger of r2 and r3 (signed).
; bsr saves the return address in r1 and the subroutine returns with jmp (r1).
;
;   procasm -o subrutina.bin -e inicio subrutina.s
;
; At the end: r5 = 12 (first call), r6 = r4 = -5 (second call), r1 = 0x11C (the return
; address of the second call, which skips its delay slot), r2 = -5, r3 = -9,
; r7 = 0x5998 (the cmp bits of -5 against -9).

        org   0x100
inicio: or    r2, r0, 7             ; first pair: 7 and 12
        or    r3, r0, 12
        bsr   maximo                ; r1 = 0x10C, the address after the bsr
        or    r5, r4, r0            ; r5 = 12
        sub   r2, r0, 5             ; second pair: -5 and -9
        bsr.n maximo                ; delayed call: the next instruction runs before the jump
        sub   r3, r0, 9             ;   delay slot; r1 = 0x11C, the address after it
        or    r6, r4, r0            ; r6 = -5
        stop

maximo: cmp   r7, r2, r3            ; r7: comparison bits of r2 against r3
        bb1   ge, r7, mayor_r2      ; "ge" bit set: r2 >= r3
        or    r4, r3, r0            ; r3 is the larger
        jmp   (r1)                  ; back to the caller
mayor_r2:
        or    r4, r2, r0            ; r2 is the larger
        jmp   (r1)
