        org   0x100
inicio: or    r2, r0, 7
        stop
