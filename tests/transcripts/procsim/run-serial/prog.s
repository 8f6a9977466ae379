; four instructions and the end marker
inicio: or r1, r0, 5
        add r2, r1, r1
        sub r3, r2, 3
        or r4, r0, 0xFFFF
fin:    stop
