inicio: or r1, r0, 10
	stop
