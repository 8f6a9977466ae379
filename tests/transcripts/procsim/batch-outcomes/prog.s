; never stops by itself
        org   0x100
inicio: add   r2, r2, 1
        br    inicio
        stop
