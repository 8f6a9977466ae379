stop
INCLUDE defs.s
stop
