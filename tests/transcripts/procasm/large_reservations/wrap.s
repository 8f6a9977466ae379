inicio: or r1, r0, 1
	stop
	res 2147483644
	res 2147483644
	res 8
	data 7
