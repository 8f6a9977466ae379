; Definitions for macros.s, which includes this file.

; CARGA(reg, valor): puts the 32-bit constant valor into the register reg, high half first.
CARGA:  MACRO(reg, valor)
        or.u  reg, r0, high(valor)
        or    reg, reg, low(valor)
        ENDMACRO
