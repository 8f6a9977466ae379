; multiplications and divisions, then a division by zero with exceptions permitted:
; the run stops at it, and the next run goes on after it
inicio: or      r1, r0, 7
        or.u    r2, r0, 0xFFFF
        or      r2, r2, 0xFFF9
        mulu    r3, r1, 6
        muls    r4, r2, r1
        mulu.d  r5, r2, r2
        divu    r7, r3, 5
        divs    r8, r2, 2
        divu.d  r9, r5, r1
        divs    r11, r1, r0
        or      r12, r0, 1
        stop
