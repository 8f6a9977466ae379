; Integer loop: adds 10 + 9 + ... + 1 into r2.
;
;   procasm -o bucle.bin -e inicio bucle.s
;
; At the end: r1 = 0, r2 = 55, r3 = 0x5AA4 (the bits cmp sets for equal values).

        org   0x100
inicio: or    r1, r0, 10          ; r1: counts down from 10 to 1
        or    r2, r0, 0           ; r2: the sum
bucle:  add   r2, r2, r1          ; sum = sum + counter
        sub   r1, r1, 1           ; counter = counter - 1
        cmp   r3, r1, r0          ; r3: comparison bits of counter against 0
        bb1   ne, r3, bucle       ; "ne" bit set: counter is not 0 yet, go round again
        stop                      ; end of the program
