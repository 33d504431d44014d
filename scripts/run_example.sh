#!/usr/bin/env bash
# Installs what is missing, builds, and builds the bundled example site into
# examples/site (pages are written under the site root) with the settings of
# examples/site/site.toml: deploy mode, whose addresses are server paths, so
# the templates and stylesheets that every run rewrites in place read the
# same wherever the repository lies, and highlight, so its code blocks are
# coloured (its head template then links the kit's code.css, which the
# committed template, as a run without highlight leaves it, does not). Look
# at the pages with
#   cd examples/site && ../../build/zetbuild serve
# and open http://127.0.0.1:8080/. Arguments are passed on to zetbuild.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
cd examples/site
../../build/zetbuild "$@"
echo
