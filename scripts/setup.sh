#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, or names
# the packages to install when it cannot.
set -eu

packages=(g++ g++-multilib binutils cmake make pkg-config libgtest-dev libgmock-dev libncurses-dev libtelnet-dev zlib1g-dev tmux telnet socat libvterm-dev dosbox)
if [ "${1:-}" = "--fuzz" ]; then packages+=(clang libclang-rt-dev); fi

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
