; Adds the r3 words of the table at 0x1000: the sum in r2 and in suma.
        org   0x100
inicio: or    r2, r0, 0            ; r2: the sum
        or    r4, r0, 0x1000       ; r4: address of the next word
bucle:  ld    r5, r4, 0
        add   r2, r2, r5
        add   r4, r4, 4
        sub   r3, r3, 1            ; r3: words left
        cmp   r6, r3, 0
        bb1   ne, r6, bucle
        or    r7, r0, low(suma)
        st    r2, r7, 0
        stop

        org   0x200
suma:   data  0
