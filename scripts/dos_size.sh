#!/bin/sh
# The size report of a DOS program, into REPORT: bytes of code and constants
# from its link map, the door's own code first, then the kit per folder; then
# .bss and the whole program; then its code, data and stack, the heap left in
# its data segment and the least memory DOS must have free for it. When the
# heap is below NEED (0: no least), the report goes to the build's output, the
# program is taken away and the build fails.
# Usage: dos_size.sh PROGRAM.map PROGRAM NAME OWN-PREFIX PARTS ELF NEED REPORT
#   OWN-PREFIX starts the paths of the door's own objects in the map; PARTS
#   names the folder of each member of the kit's library ("file.obj folder").
set -eu
map=$1
program=$2
name=$3
own=$4
parts=$5
elf=$6
need=$7
report=$8
# Kept for the stack under the top of the data segment (platform/dos/heap.cpp).
stack=8192
{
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
printf '%-14s %6d\n' "program" "$(stat -c %s "$program")"
size -A -d "$elf" | awk -v stack="$stack" -v exe="$(nm "$elf" | awk '$3 == "__code_bytes" { print "1" }')" \
    -v bssend="$(nm "$elf" | awk '$3 == "__bss_end" { print $1 }')" '
  function hex(s,   i, v) {
    v = 0
    s = tolower(s)
    for (i = 1; i <= length(s); ++i) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return v
  }
  $1 == ".text" { code = $2 }
  $1 == ".rodata" || $1 == ".data" { data += $2 }
  END {
    # The stack starts at FFFCh; the heap from the paragraph after .bss.
    start = int((hex(bssend) + 15) / 16) * 16
    heap = 65532 - stack - start
    if (heap < 0) heap = 0
    printf "%-14s %6d\n", "code", code
    printf "%-14s %6d\n", "data", data
    # A door (.EXE): its stack and heap, and the least memory it asks of
    # DOS, the PSP, the code, then a whole data segment.
    if (exe) {
      printf "%-14s %6d\n", "stack", stack
      printf "%-14s %6d\n", "heap left", heap
      printf "%-14s %6d KiB\n", "least memory", int((256 + code + 65536 + 1023) / 1024)
    }
  }'
} > "$report"
heap=$(awk '$1 == "heap" { print $3 }' "$report")
if [ "$need" -gt 0 ] && [ "${heap:-0}" -lt "$need" ]; then
  cat "$report" >&2
  echo "$name cannot hold the kit's own files: it has $heap bytes of heap, they take $need" >&2
  rm -f "$program" "$elf"
  exit 1
fi
