; the eight floating-point instructions with exceptions inhibited: a division by zero
; leaves its infinity in the register and the run goes on
inicio: or.u     r1, r0, 0x3FC0
        or.u     r2, r0, 0x4020
        fadd.sss r3, r1, r2
        fmul.dss r4, r1, r2
        fdiv.ssd r6, r2, r4
        fcmp.ssd r7, r1, r4
        fcvt.sd  r8, r4
        or.u     r12, r0, 0xFFFF
        or       r12, r12, 0xFFFD
        flt.ds   r9, r12
        int.ss   r11, r2
        fsub.sss r13, r1, r2
        fdiv.sss r14, r1, r0
        stop
