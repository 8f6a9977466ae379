; The preprocessor: INCLUDE of a file of definitions, DEFINE with IFDEF / ELSE / ENDIF,
; and a macro with parameters.
;
;   procasm -o macros.bin -e inicio macros.s               (in the folder of this file)
;   procasm -I examples -o macros.bin -e inicio examples/macros.s     (from another one)
;
; INCLUDE looks for the file in the working folder first, then in each -I folder.
; At the end: r2 = 0x12345678, r3 = 0x00010001, r4 = 0x1236567A.
; Without the DEFINE line, the ELSE branch is assembled instead: r4 = 0x12355679, r5 = 1.

        INCLUDE macros_defs.s       ; defines the macro CARGA
        DEFINE DOBLE                ; makes IFDEF DOBLE below true

        org   0x100
inicio: CARGA(r2, 0x12345678)       ; two instructions; the label goes on the first one
        CARGA(r3, 0x00010001)
        add   r4, r2, r3            ; r4 = 0x12355679
        IFDEF DOBLE
        add   r4, r4, r3            ; assembled only while DOBLE is defined
        ELSE
        or    r5, r0, 1             ; assembled only without DOBLE
        ENDIF
        stop
