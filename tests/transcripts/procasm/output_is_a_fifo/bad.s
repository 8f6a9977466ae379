inicio: or r1, r0, 10
	add r1, r1,
