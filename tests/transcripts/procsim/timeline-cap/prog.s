; 40,000 rounds of three instructions: more than the diagram of the whole run keeps.
        org   0x100
inicio: or    r2, r0, 40000
bucle:  sub   r2, r2, 1
        cmp   r3, r2, r0
        bb1   ne, r3, bucle
        stop
