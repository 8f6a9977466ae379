; Bubble sort of 3,000 words: the array is filled with pseudo-random numbers (a linear
; congruential sequence) and sorted in ascending unsigned order, twice. Then the
; pairs out of order are counted (0 when sorted) into the label desorden. With -D CORTO it
; sorts 300 words once.
        org   0x100
inicio:
IFDEF CORTO
        or    r20, r0, 1            ; r20: sorts
        or    r21, r0, 300          ; r21: words
ELSE
        or    r20, r0, 2
        or    r21, r0, 3000
ENDIF
        or    r12, r0, 12345        ; r12: the sequence
        or.u  r13, r0, 0x41C6       ; r13: its multiplier 0x41C64E6D
        or    r13, r13, 0x4E6D
vez:    or.u  r2, r0, 1             ; the array, at 0x10000
        or    r3, r0, r21
llena:  mulu  r12, r12, r13
        addu  r12, r12, 12345
        st    r12, r2, 0
        addu  r2, r2, 4
        subu  r3, r3, 1
        cmp   r8, r3, r0
        bb0   eq, r8, llena
        subu  r4, r21, 1            ; r4: comparisons in this sweep
sweep:  or.u  r2, r0, 1
        or    r5, r0, r4
interior: ld  r6, r2, 0
        ld    r7, r2, 4
        cmp   r8, r6, r7
        bb1   ls, r8, sigue         ; in order (unsigned): leave them
        st    r7, r2, 0
        st    r6, r2, 4
sigue:  addu  r2, r2, 4
        subu  r5, r5, 1
        cmp   r8, r5, r0
        bb0   eq, r8, interior
        subu  r4, r4, 1
        cmp   r8, r4, r0
        bb0   eq, r8, sweep
        subu  r20, r20, 1
        cmp   r8, r20, r0
        bb0   eq, r8, vez
        or.u  r2, r0, 1             ; the check
        subu  r5, r21, 1
        or    r9, r0, 0             ; r9: pairs out of order
mira:   ld    r6, r2, 0
        ld    r7, r2, 4
        cmp   r8, r6, r7
        bb1   ls, r8, bien
        addu  r9, r9, 1
bien:   addu  r2, r2, 4
        subu  r5, r5, 1
        cmp   r8, r5, r0
        bb0   eq, r8, mira
        or    r10, r0, low(desorden)
        st    r9, r10, 0
        stop
        org   0xF00
desorden: data 0
