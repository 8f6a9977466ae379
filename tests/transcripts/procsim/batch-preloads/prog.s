; adds r3 words from tabla and stores the sum at total; r3 and the table come from the command line
        org   0x100
inicio: or    r2, r0, 0
        or    r4, r0, low(tabla)
bucle:  ld    r5, r4, 0
        add   r2, r2, r5
        add   r4, r4, 4
        sub   r3, r3, 1
        cmp   r6, r3, 0
        bb1   ne, r6, bucle
        or    r7, r0, low(total)
        st    r2, r7, 0
        stop
        org   0x200
tabla:  res   16
total:  data  0
