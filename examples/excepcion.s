; A precise exception: an add whose signed result does not fit in 32 bits.
;
;   procasm -o excepcion.bin -e inicio excepcion.s
;
; With exceptions permitted in the configuration, the first E stops with exception 16
; (integer overflow) at the add, 0x10C = 268: r4 keeps its old value 0, FV = 1, and no later
; instruction has changed anything (r5 = 0), even in parallel execution. The next E goes on
; after the add and reaches the end with r5 = 5.
; With exceptions inhibited the add completes without a report, r4 still unchanged.
; At the end: r2 = 0x7FFFFFFF, r3 = 1, r4 = 0, r5 = 5, FV = 1.

        org   0x100
inicio: or.u  r2, r0, 0x7FFF
        or    r2, r2, 0xFFFF        ; r2 = 0x7FFFFFFF, the largest positive integer
        or    r3, r0, 1
        add   r4, r2, r3            ; overflows: exception 16, r4 is not written
        or    r5, r0, 5             ; the first instruction after the exception
        stop
