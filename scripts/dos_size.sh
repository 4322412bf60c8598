#!/bin/sh
# Bytes of code and constants per folder in a DOS program, from its link map,
# then the whole program and where its .bss ends.
# Usage: dos_size.sh PROGRAM.map PROGRAM.COM
set -eu
map=$1
com=$2
awk '
  function hex(s,   i, c, v) {
    v = 0
    s = tolower(substr(s, 3))
    for (i = 1; i <= length(s); ++i) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return v
  }
  /^Linker script and memory map/ { inmap = 1; next }
  !inmap { next }
  /^\.text|^\.rodata|^\.data/ { out = "load"; next }
  /^\.bss/ { out = "bss"; next }
  /^[^ ]/ { out = ""; next }
  out == "" { next }
  # An input section: its name, then address, size and object, on this
  # line or the next.
  /^ \.[^ ]+$/ { pending = 1; next }
  {
    n = split($0, f, " ")
    if (pending) { pending = 0; if (n < 3 || f[1] !~ /^0x/) next; size = f[2]; file = f[3] }
    else if ($0 ~ /^ \.[^ ]+ +0x/ && n >= 4) { size = f[3]; file = f[4] }
    else next
    bytes = hex(size)
    if (bytes == 0) next
    folder = "platform"
    split("app base comm config door terminal", kit, " ")
    for (k = 1; k <= 6; ++k) if (index("/" file, "/" kit[k] "/") > 0) folder = kit[k]
    if (out == "bss") bss += bytes; else sum[folder] += bytes
  }
  END {
    split("config door terminal comm base app platform", order, " ")
    for (i = 1; i <= 7; ++i) if (order[i] in sum) printf "%-10s %6d\n", order[i] "/", sum[order[i]]
    printf "%-10s %6d\n", ".bss", bss
  }
' "$map"
printf '%-10s %6d\n' "program" "$(stat -c %s "$com")"
