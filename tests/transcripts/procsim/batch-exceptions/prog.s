; two overflows, each reported; the run goes on after each
        org   0x100
inicio: or.u  r2, r0, 0x7FFF
        or    r2, r2, 0xFFFF
        add   r3, r2, 1
        add   r4, r2, 2
        or    r5, r0, 5
        stop
