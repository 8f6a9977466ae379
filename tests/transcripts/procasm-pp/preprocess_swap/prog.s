; intercambio de registros
INCLUDE swap.s
IFDEF DEBUG
	or r1, r0, 1
ELSE
	or r1, r0, 2
ENDIF
IFNDEF DEBUG
	or r2, r0, 3
ENDIF
l11:	add r1, r1, 11 ; linea 11
l12:	add r2, r2, 12 ; linea 12
l13:	add r3, r3, 13 ; linea 13
l14:	add r4, r4, 14 ; linea 14
l15:	add r5, r5, 15 ; linea 15
l16:	add r6, r6, 16 ; linea 16
l17:	add r7, r7, 17 ; linea 17
l18:	add r8, r8, 18 ; linea 18
l19:	add r9, r9, 19 ; linea 19
SWAP(r1, r2)
L1: SWAP(r3,r4)
	stop
