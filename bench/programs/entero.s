; Integer loop: arithmetic and logical instructions in a counted loop inside a counted loop.
; The last value of r8 is left at the label resultado. With -D CORTO it runs a few passes only.
        org   0x100
inicio:
IFDEF CORTO
        or    r20, r0, 4            ; r20: outer passes
ELSE
        or    r20, r0, 700
ENDIF
        or    r7, r0, 0
fuera:  or    r2, r0, 10000         ; r2: inner iterations
        or    r3, r0, 0
bucle:  add   r3, r3, r2
        xor   r4, r3, r2
        and   r5, r4, 0xFF0F
        mask  r6, r3, 0xFFFF
        addu  r7, r7, r6
        subu  r8, r7, r5
        sub   r2, r2, 1
        cmp   r9, r2, r0
        bb0   eq, r9, bucle         ; bit "eq" clear: iterations left
        sub   r20, r20, 1
        cmp   r9, r20, r0
        bb0   eq, r9, fuera
        or    r10, r0, low(resultado)
        st    r8, r10, 0
        stop
        org   0xF00
resultado: data 0
