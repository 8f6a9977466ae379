; Loads one word from each of 130 pages never written: with the program's own page, the 129th
; page touched has no room in the page table.
inicio: or.u  r2, r0, 0x0001   ; r2: 0x10000
        or    r3, r0, 130      ; r3: pages left
bucle:  ld    r4, r2, 0
        add   r2, r2, 2048
        sub   r3, r3, 1
        cmp   r5, r3, 0
        bb1   ne, r5, bucle
        stop
