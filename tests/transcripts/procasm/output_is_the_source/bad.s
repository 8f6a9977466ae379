inicio: or r1, r0,
