#!/usr/bin/env bash
# make run: the test door in examples/, where DOOR.CTL, DROP.INI and the
# sample drop files are. Without a caller it runs local with the sample
# caller's name; CALLER=telnet puts that caller on a loopback telnet port.
set -eu
build=$(cd "$1" && pwd)
caller=$2
port=$3
shift 3
cd "$(dirname "$0")/../examples"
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
