inicio: or r1, r0, 10
	stop
	res 2000000
fin: data 1
