#!/usr/bin/env bash
# Makes the site kit from pinned packages: the text fonts Figtree and Fira Code
# (npm, @fontsource-variable), the icon font "IconFont" made from Debian's
# fonts-fork-awesome, fonts.css, icons.css, the favicon and the fonts'
# licenses, laid out as they sit under a site's html/ folder.
#   bash scripts/make_kit.sh            remakes site/kit/ and the example site's copy
#   bash scripts/make_kit.sh OUT_DIR    makes the kit in OUT_DIR (empty or missing)
# The same packages give the same bytes. Needs npm and the registry, and the
# Debian packages python3-fonttools, python3-brotli, python3-cairo and
# fonts-fork-awesome (scripts/setup.sh installs them).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

# Package, version and the sha512 of its tarball as the registry lists it.
npm_packages=(
  "@fontsource-variable/figtree@5.3.0 sha512-VRVodD7OiG7apQwE8/2fMjaqpY/a0qRJqL5HtYj8CKIVps+9amaFcdfKmDIf7iqYQx6iPLlArVXAfKeIZmVcNQ=="
  "@fontsource-variable/fira-code@5.3.0 sha512-ZhvHeknlicraKVSJBa1NrJnXDVByUkC407zwgELYfmnx3p9g8vwIPfQCxx8YD3K7dAeCdLuHJOHlpMfRsIcApQ=="
)
fork_awesome_ttf=/usr/share/fonts/truetype/fork-awesome/forkawesome-webfont.ttf
fork_awesome_copyright=/usr/share/doc/fonts-fork-awesome/copyright
# Debian's modules belong to Debian's own python3, not to one found earlier on PATH.
python=/usr/bin/python3

for file in "$fork_awesome_ttf" "$fork_awesome_copyright" "$python"; do
  [ -e "$file" ] || { echo "make_kit: $file is missing: run scripts/setup.sh" >&2; exit 1; }
done
command -v npm >/dev/null || { echo "make_kit: npm is missing" >&2; exit 1; }

work="$(mktemp -d /tmp/zet-kit.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# Fetches one package tarball, checks it against its pinned hash and unpacks
# it into $work/<name>.
fetch() {
  local spec="$1" integrity="$2" name
  name="${spec#@fontsource-variable/}"
  name="${name%@*}"
  local tarball
  tarball="$(cd "$work" && npm pack --silent --pack-destination "$work" "$spec")"
  local digest
  digest="sha512-$(openssl dgst -sha512 -binary "$work/$tarball" | base64 -w0)"
  if [ "$digest" != "$integrity" ]; then
    echo "make_kit: $spec does not have its pinned hash ($digest)" >&2
    exit 1
  fi
  mkdir -p "$work/$name"
  tar -xzf "$work/$tarball" -C "$work/$name" --strip-components=1
}

for entry in "${npm_packages[@]}"; do
  read -r spec integrity <<< "$entry"
  fetch "$spec" "$integrity"
done

kit="$work/kit"
"$python" "$here/scripts/make_kit.py" \
  --figtree "$work/figtree" --fira-code "$work/fira-code" \
  --fork-awesome "$fork_awesome_ttf" --fork-awesome-copyright "$fork_awesome_copyright" \
  --fork-awesome-version "$(dpkg-query -W -f='${Version}' fonts-fork-awesome)" \
  --icons "$here/site/icons.cpp" --out "$kit"

if [ $# -gt 0 ]; then
  mkdir -p "$1"
  if [ -n "$(ls -A "$1")" ]; then
    echo "make_kit: $1 is not empty" >&2
    exit 1
  fi
  cp -r "$kit/." "$1/"
else
  rm -rf "$here/site/kit"
  cp -r "$kit" "$here/site/kit"
  # The example site holds the kit under its html/ folder.
  cp -r "$kit/." "$here/examples/site/html/"
  echo "make_kit: site/kit and examples/site/html brought up to date"
fi
