#!/usr/bin/env bash
# Installs what a Debian machine lacks, or names the packages to install when
# it cannot. Without an argument, what building and running the door needs
# (make run); --test adds the suite's: the DOS build, GoogleTest, the
# callers and the PC of the end-to-end tests (make build, make test, make
# bench); --fuzz adds clang to those.
set -eu

packages=(g++ cmake make pkg-config libncurses-dev libtelnet-dev)
test_packages=(g++-multilib binutils libgtest-dev libgmock-dev zlib1g-dev tmux telnet socat libvterm-dev dosbox)
case "${1:-}" in
  "") ;;
  --test) packages+=("${test_packages[@]}") ;;
  --fuzz) packages+=("${test_packages[@]}" clang libclang-rt-dev) ;;
  *)
    echo "setup: $1 is no set this script knows (--test, --fuzz, or none for the door alone)" >&2
    exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "setup: not a Debian machine; make sure these are installed: ${packages[*]}" >&2
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these packages are missing: ${missing[*]}" >&2
  # A minimal Debian has no sudo: say it both ways.
  echo "setup: install them as root with: apt-get install ${missing[*]}" >&2
  echo "setup: or, where sudo is set up: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q "${missing[@]}"
