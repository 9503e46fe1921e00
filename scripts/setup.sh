#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the suite.
# As root it installs the missing packages; otherwise it names them.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libcli11-dev libbenchmark-dev tmux zlib1g-dev libncurses-dev help2man)
# The printout preview: cairo for PDF and PNG, the DejaVu faces, pdftotext for its tests.
packages+=(libcairo2-dev fonts-dejavu-core poppler-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -eq 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "setup: please install: ${missing[*]} (sudo apt-get install ${missing[*]})" >&2
    exit 1
  fi
fi
