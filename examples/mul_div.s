; Multiply and divide: the factorial of 5 with mulu, then unsigned and signed divisions,
; a signed product and a 64-bit product.
;
;   procasm -o mul_div.bin -e inicio mul_div.s
;
; At the end: r2 = 120, r3 = 1, r4 = 0x5AA4, r5 = 17, r6 = 1, r7 = -7, r8 = -3, r9 = 21,
; r10 = 0x10000000, r12 = 0x01000000, r13 = 0.

        org   0x100
inicio: or    r2, r0, 1             ; r2: the product
        or    r3, r0, 5             ; r3: the next factor, 5 down to 2
bucle:  mulu  r2, r2, r3
        sub   r3, r3, 1
        cmp   r4, r3, 1
        bb1   gt, r4, bucle         ; factor still above 1: go round again
        divu  r5, r2, 7             ; 120 / 7 = 17
        mulu  r6, r5, 7             ; 17 * 7 = 119
        subu  r6, r2, r6            ; remainder: 120 - 119 = 1
        sub   r7, r0, 7             ; r7 = -7
        divs  r8, r7, 2             ; -7 / 2 = -3: the quotient is truncated towards zero
        muls  r9, r7, r8            ; -7 * -3 = 21
        or.u  r10, r0, 0x1000       ; r10 = 0x10000000 = 2^28
        mulu.d r12, r10, r10        ; 2^56 in the pair r12:r13, high word in r12
        stop
