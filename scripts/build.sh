#!/usr/bin/env bash
# Configures and builds the Release tree under build/, compiled with a
# profile of real builds: an instrumented zetbuild (build/profile/tree)
# first builds a generated site of 1,000 documents and the example site, in a
# temporary folder, and leaves its profile in build/profile/data; the tree is
# then compiled with that profile and the programs linked with link-time
# optimisation (about an eighth less processor time per page). The profile is
# made when there is none and kept for later builds (a function changed
# since simply goes without); pass --new-profile to make it again from the
# code as it is, --plain to build without one.
#   bash scripts/build.sh [--new-profile | --plain]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
profile=$root/build/profile
mode=${1:-}
case "$mode" in
  ""|--new-profile|--plain) ;;
  *) echo "usage: bash scripts/build.sh [--new-profile | --plain]" >&2; exit 2 ;;
esac

make_profile() {
  rm -rf "$profile"
  cmake -S . -B "$profile/tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZET_TESTS=OFF \
    -DZET_PROFILE=generate -DZET_PROFILE_DIR="$profile/data" >/dev/null
  cmake --build "$profile/tree" -j 2 --target zetbuild
  sites=$(mktemp -d)
  trap 'rm -rf "$sites"' EXIT
  python3 bench/zetbuild/gen_site.py 1000 "$sites/generated" --no-hugo >/dev/null
  cp -r examples/site "$sites/example"
  local zetbuild=$profile/tree/zetbuild
  # Fresh, again over the pages it left, and in deploy mode with feeds and
  # highlighted code.
  for options in "" "" "deploy site_url=http://127.0.0.1:8080/ site_title=Profile highlight"; do
    # shellcheck disable=SC2086
    "$zetbuild" targ_p="$sites/generated/zet/docs" root_p="$sites/generated/zet" $options >/dev/null
    # shellcheck disable=SC2086
    "$zetbuild" targ_p="$sites/example/docs" root_p="$sites/example" $options >/dev/null
  done
  touch "$profile/data/made"
}

if [ "$mode" = --plain ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZET_PROFILE= >/dev/null
else
  if [ "$mode" = --new-profile ] || [ ! -e "$profile/data/made" ]; then
    make_profile
    # The build does not know the profile as an input of its objects.
    if [ -e build/build.ninja ]; then cmake --build build --target clean >/dev/null; fi
  fi
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZET_PROFILE=use -DZET_PROFILE_DIR="$profile/data" >/dev/null
fi
cmake --build build -j 2
