# A random program for bench/compare_builds.sh, from the seed given with -v seed=N: every
# instruction class, memory accesses of every size (a few misaligned) to the words at 0x10000,
# forward skips with bb0 and bb1, counted loops and subroutine calls, ".n" forms with their delay
# slots. It always ends: every branch goes forward except the loops, which count down.
#
# (Numbers are decimal: awk reads no hexadecimal constants.)
# Registers: r2..r8 and r18..r23 data; r9 the loop counter and r10 its test; r11 a jump target;
# r12 the data address 0x10000 and r13 an index into it; r14:r15 and r16:r17 doubles.
function below(n) { return int(rand() * n) }
function data_reg() { return below(3) == 0 ? 18 + below(6) : 2 + below(7) }
function source_reg() { return below(4) == 0 ? 0 : data_reg() }
function pick(list,    names, n) {
  n = split(list, names, " ")
  return names[1 + below(n)]
}
function operation(    k, d) {
  k = below(40)
  d = data_reg()
  if (k < 8) return sprintf("%s r%d, r%d, %d", pick("and or xor mask addu subu add sub"), d, source_reg(), below(32768))
  if (k < 16) return sprintf("%s r%d, r%d, r%d", pick("and or xor addu subu add sub cmp addu.co subu.ci add.cio and.c"), d, source_reg(), source_reg())
  if (k < 19) return sprintf("%s r%d, r%d, %d<%d>", pick("clr set ext extu mak"), d, source_reg(), below(32), below(32))
  if (k < 20) return sprintf("rot r%d, r%d, <%d>", d, source_reg(), below(32))
  if (k < 22) return sprintf("%s r%d, r%d, r%d", pick("mulu muls"), d, source_reg(), source_reg())
  if (k < 23) return sprintf("mulu r%d, r%d, %d", d, source_reg(), below(300))
  if (k < 24) return sprintf("%s r%d, r%d, r%d", pick("divu divs"), d, source_reg(), source_reg())
  if (k < 25) return sprintf("divu r%d, r%d, %d", d, source_reg(), below(20))
  if (k < 26) return sprintf("ldcr r%d", d)
  if (k < 28) return sprintf("%s r%d, r%d, r%d", pick("fadd.ddd fmul.ddd fsub.ddd fdiv.ddd"), 14 + 2 * below(2), 14 + 2 * below(2), 14 + 2 * below(2))
  if (k < 29) return sprintf("%s r%d, r%d, r%d", pick("fadd.sss fmul.sss fcmp.sss"), d, data_reg(), data_reg())
  if (k < 30) return sprintf("fcmp.sdd r%d, r14, r16", d)
  if (k < 31) return sprintf("flt.ds r%d, r%d", 14 + 2 * below(2), data_reg())
  if (k < 32) return sprintf("%s r%d, r%d", pick("int.sd fcvt.sd"), d, 14 + 2 * below(2))
  # The pair of a double-word access whose first register is r8 would be r8:r9: r7 instead.
  if (k < 35) return sprintf("%s r%d, r12, %d", pick("ld ld.b ld.bu ld.h ld.hu ld.d st st.b st.h st.d"), d == 8 ? 7 : d, below(12) * 4 + (below(15) == 0 ? 2 : 0))
  if (k < 37) return sprintf("%s r%d, r12, r13", pick("ld st st.wt ld.d st.d"), d == 8 ? 7 : d)
  if (k < 38) return sprintf("xmem r%d, r12, r13", d)
  if (k < 39) return sprintf("ld.b r%d, r12, %d", d, below(48))
  return sprintf("st.h r%d, r12, %d", d, 2 * below(24))
}
function straight(n,    i) { for (i = 0; i < n; ++i) print "\t" operation() }
function skip(    n, over) {
  n = below(3) == 0
  over = n ? 1 + below(5) : below(6)
  printf "\t%s%s %d, r%d, salto%d\n", below(2) ? "bb0" : "bb1", n ? ".n" : "", below(32), data_reg(), labels
  if (n) { straight(1); over-- }
  straight(over)
  printf "salto%d:\n", labels++
}
function loop(    start, n) {
  printf "\tor r9, r0, %d\n", 1 + below(12)
  start = labels++
  printf "salto%d:\n", start
  straight(1 + below(5))
  if (below(3) == 0) skip()
  print "\tsubu r9, r9, 1"
  print "\tcmp r10, r9, r0"
  n = below(2) ? ".n" : ""
  printf "\t%s salto%d\n", below(2) ? "bb0" n " eq, r10," : "bb1" n " ne, r10,", start
  if (n != "") straight(1)
}
function call(    which, n) {
  which = below(4)
  n = below(2) ? ".n" : ""
  if (below(2)) {
    printf "\tbsr%s sub%d\n", n, which
  } else {
    printf "\tor.u r11, r0, high(sub%d)\n\tor r11, r11, low(sub%d)\n", which, which
    printf "\tjsr%s (r11)\n", n
  }
  if (n != "") straight(1)
}
function forward(    n) {
  n = below(2) ? ".n" : ""
  printf "\tbr%s salto%d\n", n, labels
  if (n != "") straight(1)
  straight(1 + below(3))
  printf "salto%d:\n", labels++
}
BEGIN {
  srand(seed)
  labels = 0
  print "\torg 0x100"
  print "inicio:\tor.u r12, r0, 1"
  printf "\tor r13, r0, %d\n", 4 * below(8)
  for (r = 2; r <= 8; ++r) printf "\tor r%d, r0, %d\n", r, below(65536)
  print "\tflt.ds r14, r2\n\tflt.ds r16, r3"
  for (b = 4 + below(10); b > 0; --b) {
    k = below(5)
    if (k == 0) straight(1 + below(6))
    else if (k == 1) skip()
    else if (k == 2) loop()
    else if (k == 3) call()
    else forward()
  }
  print "\tstop"
  for (s = 0; s < 4; ++s) {
    printf "\torg %d\n", 16384 + 256 * s
    printf "sub%d:", s
    straight(1 + below(5))
    n = below(2) ? ".n" : ""
    printf "\tjmp%s (r1)\n", n
    if (n != "") straight(1)
  }
  print "\torg 0x10000"
  for (i = 0; i < 16; ++i) printf "\tdata %d\n", int(rand() * 2147483647)
}
