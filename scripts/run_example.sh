#!/usr/bin/env bash
# Installs what is missing, builds, and builds the bundled example site into
# examples/site (pages are written under the site root). The example is built
# in deploy mode: its addresses are then server paths, so the templates and
# stylesheets that every run rewrites in place read the same wherever the
# repository lies. It is built with highlight, so its code blocks are
# coloured (and its head template links the kit's code.css, which the
# committed template, as a run without highlight leaves it, does not).
# Look at the pages with
#   build/zetbuild targ_p=examples/site/docs root_p=examples/site serve highlight site_url=http://127.0.0.1:8080/ site_title=Veltara
# The site's address is the one that serves it so, so that its Atom feeds
# (html/feed.xml and one per folder with dated posts) and html/sitemap.xml
# work from there; a site of your own gives its public address.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
./build/zetbuild targ_p=examples/site/docs root_p=examples/site deploy highlight site_url=http://127.0.0.1:8080/ site_title=Veltara "$@"
echo
