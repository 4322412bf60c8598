#!/usr/bin/env bash
# make run: the test door in BUILD/run/, a copy of the files of examples/
# (DOOR.CTL, DROP.INI, the sample drop files) made afresh each run, so what
# the door writes there (its logs) stays out of the checkout. Without a
# caller it runs local with the sample caller's name; CALLER=telnet puts that
# caller on a loopback telnet port.
set -eu
build=$(cd "$1" && pwd)
caller=$2
port=$3
shift 3
examples="$(cd "$(dirname "$0")/../examples" && pwd)"
mkdir -p "$build/run"
for f in "$examples"/*; do
  [ -f "$f" ] && cp "$f" "$build/run/"
done
cd "$build/run"
case "$caller" in
  "")
    exec "$build/testdoor" /L "$@" ;;
  telnet)
    [ "$port" != 0 ] && echo "run: the caller dials in with: telnet 127.0.0.1 $port" >&2
    exec env DOORKIT_COM1="listen:127.0.0.1:$port" "$build/testdoor" "$@" ;;
  *)
    echo "run: CALLER=$caller is no caller this target knows (telnet)" >&2
    exit 2 ;;
esac
