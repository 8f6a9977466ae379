; Floating point in single and double precision. The suffix letters give the precision of
; the destination and the sources in order: s single (one register), d double (a register
; pair, the high word in the first register).
;
;   procasm -o coma_flotante.bin -e inicio coma_flotante.s
;
; At the end (rounding to nearest):
;   r4 = 0x40400000 (3.0)   r5 = 0x40800000 (4.0)   r6 = 0x41100000 (9.0)
;   r7 = 0x41800000 (16.0)  r8 = 0x41C80000 (25.0)
;   r10:r11 = 0x40390000:0x00000000 (25.0)   r12:r13 = 0x40200000:0x00000000 (8.0)
;   r14:r15 = 0x40090000:0x00000000 (3.125)
;   r16 = 3   r17 = 0x40480000 (3.125)   r18 = 0x4C (3.125 is greater than 3.0)
;   r19 = 0x3F800000 (1.0)   r20 = 0x3EAAAAAB (1/3 rounded to single)
;   r2 = 3, r3 = 4, r9 = 8, r21 = 1

        org   0x100
inicio: or    r2, r0, 3
        or    r3, r0, 4
        flt.ss r4, r2               ; 3.0 in single precision
        flt.ss r5, r3               ; 4.0
        fmul.sss r6, r4, r4         ; 3 * 3 = 9
        fmul.sss r7, r5, r5         ; 4 * 4 = 16
        fadd.sss r8, r6, r7         ; 9 + 16 = 25
        fcvt.ds r10, r8             ; 25.0 widened to double precision in r10:r11
        or    r9, r0, 8
        flt.ds r12, r9              ; 8.0 in double precision in r12:r13
        fdiv.ddd r14, r10, r12      ; 25 / 8 = 3.125 in r14:r15
        int.sd r16, r14             ; to an integer, rounded to nearest: 3
        fcvt.sd r17, r14            ; 3.125 narrowed to single precision
        fcmp.sss r18, r17, r4       ; comparison bits of 3.125 against 3.0
        or    r21, r0, 1
        flt.ss r19, r21             ; 1.0
        fdiv.sss r20, r19, r4       ; 1 / 3, rounded to the nearest single
        stop
