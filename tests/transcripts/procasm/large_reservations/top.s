	org 0xFFFFFFF0
fin:	data 1, 2, 3, 4
