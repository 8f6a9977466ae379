inicio: or r1, r0, 10
INCLUDE pipe.s
	stop
