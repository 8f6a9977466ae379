stop
  add r1, r2,
     32768
