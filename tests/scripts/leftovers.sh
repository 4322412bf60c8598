#!/bin/sh
# Runs after every other test of the suite: whatever a test of this build
# started that still runs, and any scratch folder of one that is still
# there, is named with the test that left it, then ended or removed.
# Usage: leftovers.sh BUILD_DIR
build=$1
mark="SUITE_TEST_RUN=$build|"
left=0
for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    run=$(tr '\0' '\n' 2>/dev/null <"$environ" | grep -F -m 1 -e "$mark" 2>/dev/null) || continue
    case $run in "$mark"*) ;; *) continue ;; esac
    echo "left running by ${run#"$mark"}: $pid $(tr '\0' ' ' 2>/dev/null </proc/"$pid"/cmdline)"
    kill "$pid" 2>/dev/null && kill -CONT "$pid" 2>/dev/null
    left=1
done
for file in "${TMPDIR:-/tmp}"/doorkit-*/.test-run; do
    [ -f "$file" ] || continue
    run=$(cat "$file")
    case $run in "$build|"*) ;; *) continue ;; esac
    echo "left in the temporary directory by ${run#"$build|"}: ${file%/.test-run}"
    rm -rf "${file%/.test-run}"
    left=1
done
exit $left
