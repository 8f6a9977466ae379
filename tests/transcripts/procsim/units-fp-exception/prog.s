; rounding towards plus infinity with exceptions permitted: int rounds 2.25 up, and an
; addition that overflows stops the run with its infinity already written
inicio: or.u     r1, r0, 0x4010
        int.ss   r2, r1
        or.u     r3, r0, 0x7F7F
        or       r3, r3, 0xFFFF
        fadd.sss r4, r3, r3
        or       r5, r0, 5
        stop
