; Array sum through the data cache: 1,024 words (the word at byte offset k holds k) summed in many passes. The total is
; left at the label total. With -D CORTO it runs a few passes only.
        org   0x100
inicio: or.u  r2, r0, 1             ; r2: the array, at 0x10000
        or    r3, r0, 0
llena:  st    r3, r2, r3            ; the word at r2 + r3 holds r3
        addu  r3, r3, 4
        cmp   r6, r3, 4096
        bb1   ne, r6, llena
IFDEF CORTO
        or    r7, r0, 40            ; r7: passes
ELSE
        or    r7, r0, 10000
ENDIF
        or    r4, r0, 0             ; r4: the total
fuera:  or    r3, r0, 1024          ; r3: words left in this pass
        or.u  r2, r0, 1
bucle:  ld    r5, r2, 0
        addu  r4, r4, r5
        addu  r2, r2, 4
        subu  r3, r3, 1
        cmp   r6, r3, r0
        bb0   eq, r6, bucle
        subu  r7, r7, 1
        cmp   r6, r7, r0
        bb0   eq, r6, fuera
        or    r10, r0, low(total)
        st    r4, r10, 0
        stop
        org   0xF00
total:  data  0
