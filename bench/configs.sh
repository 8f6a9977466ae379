# The two machines the bench scripts measure, serial and two-wide parallel, both with caches on:
# a direct-mapped instruction cache of 16 blocks of 32 bytes and a 2-way set-associative
# copy-back data cache of 128 blocks of 32 bytes; main memory of 5 cycles.
#
# usage (sourced): write_bench_configs BIN_DIR    writes serial.cfg and parallel.cfg here
write_bench_configs() {
  local caches="icache_enabled=1 icache_access_time=1 icache_blocks=16 icache_block_bytes=32
    icache_blocks_per_set=1 icache_placement=1 dcache_enabled=1 dcache_access_time=1
    dcache_blocks=128 dcache_block_bytes=32 dcache_blocks_per_set=2 dcache_placement=3
    dcache_write_policy=2"
  # shellcheck disable=SC2086
  "$1/procfiles" config serial.cfg serial_mode=1 $caches
  # shellcheck disable=SC2086
  "$1/procfiles" config parallel.cfg serial_mode=0 $caches
}
