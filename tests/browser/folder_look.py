#!/usr/bin/env python3
"""Opens the index page of a built site in headless Chromium and checks that
every folder list looks like every other: the list (the div whose id is
"wp-l-" and the folder's name), its heading and its links get the same
computed style, whatever the folder is called. Sizes that follow from the
length of the names (width, height and what is measured from them) are
left out.

Usage: folder_look.py SITE_ROOT
  SITE_ROOT   the folder given to zetbuild as root_p (pages built in local mode)

Prints "ok folder-look <folder> like <first folder>" or "FAIL folder-look
<folder>: <property> <value> instead of <value>, ..." for every folder after
the first, and the names of the folders found. Exit status 0 without FAIL
lines, 1 with some, 2 when the browser could not be driven.
"""
import os
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browse_site import Driver  # noqa: E402

SIZES = ("width", "height", "inline-size", "block-size", "transform-origin", "perspective-origin")

# For every folder list: its name and the computed style of the list, its
# heading and its first link.
LOOKS_JS = """
const sizes = new Set(arguments[0]);
function look(element) {
  if (!element) return null;
  const style = getComputedStyle(element);
  const out = {};
  for (let i = 0; i < style.length; i++) {
    if (!sizes.has(style[i])) out[style[i]] = style.getPropertyValue(style[i]);
  }
  return out;
}
return Array.from(document.querySelectorAll('div[id^="wp-l-"]')).map(list => ({
  name: list.id.slice(5),
  parts: {list: look(list), heading: look(list.querySelector('h3')), link: look(list.querySelector('a'))},
}));
"""


def differences(looks, first):
    found = []
    for part, style in looks["parts"].items():
        other = first["parts"][part]
        if style is None or other is None:
            if style is not other:
                found.append(f"{part} missing")
            continue
        for name in sorted(set(style) | set(other)):
            if style.get(name) != other.get(name):
                found.append(f"{part} {name} {style.get(name)!r} instead of {other.get(name)!r}")
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    page = os.path.join(os.path.abspath(sys.argv[1]), "html", "index.html")
    with tempfile.TemporaryDirectory(prefix="zet-folders-") as profile:
        try:
            driver = Driver(profile)
        except (RuntimeError, OSError) as error:
            print(f"browser: {error}")
            return 2
        try:
            driver.open("file://" + urllib.parse.quote(page))
            looks = driver.run(LOOKS_JS, list(SIZES))
        except RuntimeError as error:
            print(f"browser: {error}")
            return 2
        finally:
            driver.quit()
    print("folders " + " ".join(look["name"] for look in looks))
    failed = False
    for look in looks[1:]:
        found = differences(look, looks[0])
        if found:
            failed = True
            print(f"FAIL folder-look {look['name']}: " + ", ".join(found))
        else:
            print(f"ok folder-look {look['name']} like {looks[0]['name']}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
