#!/usr/bin/env bash
# Installs what is missing, builds, and builds the bundled example site into
# examples/site (pages are written under the site root).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
./build/zetbuild targ_p=examples/site/docs root_p=examples/site "$@"
echo
