; little-endian: a halfword load at an odd address and a misaligned word store
inicio: or r2, r0, 0x1001
        or r3, r0, 5
        ld.h r3, r2, 0
        st r3, r2, 2
        ld.b r4, r2, 2
        stop
        org 0x1000
        data 0x11223344
