inicio: or r1, r0, 1
	stop
tabla:	res 1073741824
fin:	data 7
