#!/usr/bin/env bash
# Audits the pages of the example site and of a new_site site, built with
# responsive in deploy mode and served on 127.0.0.1: Lighthouse (mobile and
# desktop presets, the median performance of three runs), axe-core at a
# phone's and a desktop's size, and the Nu HTML Checker on every page. The
# tools are pinned in scripts/audit/package-lock.json and installed there
# with npm on first use; Chromium is Debian's. Reports go to build/audit/.
#   bash scripts/audit_pages.sh [--runs N] [-- EXTRA_ZETBUILD_OPTION ...]
# Exit status 0 when every target is met, 1 when one is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if ! command -v npm >/dev/null || ! command -v java >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq nodejs npm default-jre-headless
fi
if [ ! -e scripts/audit/node_modules/.package-lock.json ] ||
   [ scripts/audit/package-lock.json -nt scripts/audit/node_modules/.package-lock.json ]; then
  (cd scripts/audit && npm ci --no-audit --no-fund --ignore-scripts)
fi
[ -x build/zetbuild ] || bash scripts/build.sh
runs=3
if [ "${1:-}" = "--runs" ]; then runs="$2"; shift 2; fi
[ "${1:-}" = "--" ] && shift
python3 scripts/audit/audit_pages.py build/zetbuild build/audit --runs "$runs" -- responsive "$@"
