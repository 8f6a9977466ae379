;#line 1 prog.s
; intercambio de registros
;#line 1 inc/swap.s





;#line 3 prog.s

	or r1, r0, 1






l11:	add r1, r1, 11 ; linea 11
l12:	add r2, r2, 12 ; linea 12
l13:	add r3, r3, 13 ; linea 13
l14:	add r4, r4, 14 ; linea 14
l15:	add r5, r5, 15 ; linea 15
l16:	add r6, r6, 16 ; linea 16
l17:	add r7, r7, 17 ; linea 17
l18:	add r8, r8, 18 ; linea 18
l19:	add r9, r9, 19 ; linea 19
;#line 20 prog.s
;#noline
or r9, r0, r1
or r1, r0,  r2
or  r2, r0, r9
;#line 21 prog.s
;#line 21 prog.s
;#noline
L1:or r9, r0, r3
or r3, r0, r4
or r4, r0, r9
;#line 22 prog.s
	stop
