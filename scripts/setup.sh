#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the suite.
# As root it installs the missing packages; otherwise it names them.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libcli11-dev libbenchmark-dev tmux zlib1g-dev libncurses-dev help2man)
# lld links the static programs with their code laid out by use (src/CMakeLists.txt).
packages+=(lld)
# The printout preview: cairo for PDF and PNG, the DejaVu faces, pdftotext for its tests.
packages+=(libcairo2-dev fonts-dejavu-core poppler-utils)
# PNG pages are encoded with libspng; the index benchmark sets the key matcher
# beside vectorscan's literal mode.
packages+=(libspng-dev libvectorscan-dev)
# Export: ODT and DOCX packages (libzip, pugixml); the export tests read what
# is written with pandoc, LibreOffice and Chromium, and print through CUPS
# (a scratch cupsd with a cups-pdf queue).
packages+=(libzip-dev libpugixml-dev pandoc libreoffice-writer-nogui chromium cups cups-client printer-driver-cups-pdf hyperfine)
# torvale batch: GNU parallel for the shard test; groff (and LibreOffice
# headless, where the benchmark finds it) as the reference in bench/.
packages+=(parallel groff-base groff)
if ! command -v dpkg >/dev/null 2>&1; then
  # Not a Debian system: say what the build needs and let it try.
  cat >&2 <<'NEEDS'
setup: no dpkg here, so nothing is installed. The build needs: a C++20
compiler (g++ 12 or later), CMake 3.25 or later, Ninja, pkg-config, GoogleTest
with GoogleMock, CLI11, ncurses (term.h and libtinfo), zlib, cairo and the
DejaVu fonts, libspng, libzip and pugixml; also used when present: Google
Benchmark (bench/), lld (a faster start of the programs), help2man (the manual
page), poppler-utils (pdftotext, for the preview tests), tmux (the
real-terminal tests), pandoc, LibreOffice, Chromium and CUPS with cups-pdf
(the export and printing tests), GNU parallel (the batch shard test) and groff
(the batch benchmark). Going on with what is installed.
NEEDS
  exit 0
fi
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
