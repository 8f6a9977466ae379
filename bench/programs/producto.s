; Dot product in double precision: x[i] = i and y[i] = i + 1 for 256 elements each, made with
; flt, then x . y summed over and over with ld.d, fmul.ddd and fadd.ddd. The sum is left at the
; label suma. With -D CORTO it runs a few passes only.
        org   0x100
inicio: or.u  r2, r0, 1             ; r2: x, at 0x10000; y follows it at 0x10800
        or    r3, r0, 0             ; r3: i
llena:  flt.ds r10, r3
        st.d  r10, r2, 0
        addu  r4, r3, 1
        flt.ds r10, r4
        st.d  r10, r2, 0x800
        addu  r2, r2, 8
        or    r3, r0, r4
        cmp   r8, r3, 256
        bb1   ne, r8, llena
IFDEF CORTO
        or    r20, r0, 100          ; r20: passes
ELSE
        or    r20, r0, 23000
ENDIF
        or    r14, r0, 0            ; r14:r15: the sum, 0.0
        or    r15, r0, 0
fuera:  or.u  r2, r0, 1
        or    r3, r0, 256           ; r3: elements left
bucle:  ld.d  r10, r2, 0
        ld.d  r12, r2, 0x800
        fmul.ddd r16, r10, r12
        fadd.ddd r14, r14, r16
        addu  r2, r2, 8
        subu  r3, r3, 1
        cmp   r8, r3, r0
        bb0   eq, r8, bucle
        subu  r20, r20, 1
        cmp   r8, r20, r0
        bb0   eq, r8, fuera
        or    r10, r0, low(suma)
        st.d  r14, r10, 0
        stop
        org   0xF00
suma:   data  0, 0
