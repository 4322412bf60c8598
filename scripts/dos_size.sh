#!/bin/sh
# Bytes of code and constants in a DOS program from its link map: the door's
# own code first, then the kit per folder; then .bss and the whole program.
# Usage: dos_size.sh PROGRAM.map PROGRAM.COM NAME OWN-PREFIX PARTS
#   OWN-PREFIX starts the paths of the door's own objects in the map; PARTS
#   names the folder of each member of the kit's library ("file.obj folder").
set -eu
map=$1
com=$2
name=$3
own=$4
parts=$5
awk -v own="$own" -v name="$name" '
  function hex(s,   i, c, v) {
    v = 0
    s = tolower(substr(s, 3))
    for (i = 1; i <= length(s); ++i) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return v
  }
  FNR == NR { folder_of[$1] = $2; next }
  /^Linker script and memory map/ { inmap = 1; next }
  !inmap { next }
  /^\.text|^\.rodata|^\.data/ { out = "load"; next }
  /^\.bss/ { out = "bss"; next }
  /^[^ ]/ { out = ""; next }
  out == "" { next }
  # An input section: its name, then address, size and object, on this
  # line or the next.
  /^ \.[^ ]+$/ { pending = 1; next }
  # Merged strings: the first object line holds them all, and each line
  # after it says what that object brought.
  /\(size before relaxing\)$/ {
    if (last != "") sum[last] += hex($1) - lastbytes
    last = ""
    next
  }
  {
    last = ""
    n = split($0, f, " ")
    if (pending) { pending = 0; if (n < 3 || f[1] !~ /^0x/) next; size = f[2]; file = f[3] }
    else if ($0 ~ /^ \.[^ ]+ +0x/ && n >= 4) { size = f[3]; file = f[4] }
    else next
    bytes = hex(size)
    if (bytes == 0) next
    # Objects of the door itself, members of the kit library, or the start-up.
    folder = "platform"
    if (index(file, own) == 1) folder = "own"
    else if (match(file, /\([^()]+\)$/)) {
      member = substr(file, RSTART + 1, RLENGTH - 2)
      if (member in folder_of) folder = folder_of[member]
    }
    if (out == "bss") bss += bytes; else { sum[folder] += bytes; last = folder; lastbytes = bytes }
  }
  END {
    printf "%-14s %6d\n", name " own code", sum["own"]
    split("config door terminal comm base platform", order, " ")
    for (i = 1; i <= 6; ++i) if (order[i] in sum) printf "%-14s %6d\n", order[i] "/", sum[order[i]]
    printf "%-14s %6d\n", ".bss", bss
  }
' "$parts" "$map"
printf '%-14s %6d\n' "program" "$(stat -c %s "$com")"
