org 0
stop
stop
stop
org 8
stop
