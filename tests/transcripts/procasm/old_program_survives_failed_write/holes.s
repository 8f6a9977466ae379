; a program file of 64 KiB, mostly a hole
inicio: or r1, r0, 10
	stop
	org 0x10000
fin:	data 7
