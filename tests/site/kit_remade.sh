#!/usr/bin/env bash
# Runs scripts/make_kit.sh into a temporary folder and compares what it makes
# with the committed kit (site/kit/), byte for byte. Exit status 77 (skipped)
# when npm or the npm registry is out of reach.
#   kit_remade.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
if ! command -v npm >/dev/null; then
  echo "npm is missing: the kit cannot be fetched"
  exit 77
fi
if ! npm ping --silent >/dev/null 2>&1; then
  echo "the npm registry does not answer: the kit cannot be fetched"
  exit 77
fi
out="$(mktemp -d /tmp/zet-kit-remade.XXXXXX)"
trap 'rm -rf "$out"' EXIT
bash "$source_dir/scripts/make_kit.sh" "$out/kit"
diff -r "$source_dir/site/kit" "$out/kit"
echo "the kit made anew is site/kit byte for byte"
