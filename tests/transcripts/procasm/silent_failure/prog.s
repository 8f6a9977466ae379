stop
add r1, r2, 40000
