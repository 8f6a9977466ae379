; sums 1 to 200
inicio: or r1, r0, 200
	or r2, r0, 0
bucle:	add r2, r2, r1
	sub r1, r1, 1
	cmp r3, r1, 0
	bb1 ne, r3, bucle
	stop
