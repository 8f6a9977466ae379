; adds a table into total through a copy-back data cache: the total stays in the cache
        org 0x100
inicio: or    r2, r0, 0
        or    r3, r0, low(tabla)
        or    r4, r0, 3
bucle:  ld    r5, r3, 0
        add   r2, r2, r5
        add   r3, r3, 4
        sub   r4, r4, 1
        cmp   r6, r4, 0
        bb1   ne, r6, bucle
        or    r7, r0, low(total)
        st    r2, r7, 0
        stop
        org   0x200
tabla:  data  5, 10, 20
total:  data  0
