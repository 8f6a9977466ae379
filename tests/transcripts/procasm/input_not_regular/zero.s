inicio: or r1, r0, 10
INCLUDE /dev/zero
	stop
