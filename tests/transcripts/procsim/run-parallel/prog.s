; three rounds of a loop in parallel mode: T counts cycles, B lists the history buffer, and every
; state display ends with the stage lists
inicio: or r1, r0, 3
        or r2, r0, 0
bucle:  add r2, r2, r1
        subu r1, r1, 1
        cmp r3, r1, r0
        bb0 eq, r3, bucle
fin:    stop
