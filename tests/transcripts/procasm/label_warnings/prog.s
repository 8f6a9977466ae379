a: stop
a: stop
br b
org 6
br c
