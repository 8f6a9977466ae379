; suma los numeros del 1 al 10
inicio: or r1, r0, 10
	or r2, r0, 0
bucle:	add r2, r2, r1
	sub r1, r1, 1
	bb0 eq, r1, bucle   ; hasta que r1 sea 0... (bit eq a 0)
	br fin
tabla:	data 0x11223344, 1
	data "Hola\n"
fin:	stop
