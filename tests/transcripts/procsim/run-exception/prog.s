; an overflow with exceptions permitted: the run stops after it, the next one goes on
inicio: or.u r1, r0, 0x7FFF
        or r1, r1, 0xFFFF
        add r2, r1, 1
        or r3, r0, 3
        stop
