SWAP: MACRO(a, b)
or r9, r0, a
or a, r0, b
or b, r0, r9
ENDMACRO
