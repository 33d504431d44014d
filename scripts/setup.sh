#!/usr/bin/env bash
# Installs the Debian packages a fresh machine lacks for building, running and
# testing both programs, and for remaking the site kit (scripts/make_kit.sh,
# which also needs npm). Safe to run again.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libstb-dev libcurl4-openssl-dev libxxhash-dev libmicrohttpd-dev libtomlplusplus-dev
          googletest libgtest-dev openssl python3 clang libclang-rt-14-dev llvm
          chromium chromium-driver python3-feedparser libxml2-utils
          python3-fonttools python3-brotli python3-cairo fonts-fork-awesome libkf5syntaxhighlighting-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
