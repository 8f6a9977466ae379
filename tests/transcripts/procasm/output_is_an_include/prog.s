INCLUDE defs.s
INCLUDE more.s
inicio: or r1, r0, 10
	stop
