; A load that waits for the value before it, a divide behind a divide, and a loop whose bb1
; is mispredicted when it falls through.
        org   0x100
inicio: or    r12, r0, 0x800
        or    r2, r0, 2
bucle:  ld    r3, r12, 0
        add   r4, r3, 1
        divu  r5, r4, 3
        divu  r6, r4, 5
        sub   r2, r2, 1
        cmp   r7, r2, r0
        bb1   ne, r7, bucle
        stop
