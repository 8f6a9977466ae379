; big-endian: a word of data read, then overwritten, through a copy-back data cache
inicio: or r2, r0, 0x1000
        ld r3, r2, 0
        or.u r1, r0, 0x5820
        or r1, r1, 20
        st r1, r2, 0
        ld.bu r4, r2, 3
        stop
        org 0x1000
dato:   data 0x5820000A, 7
