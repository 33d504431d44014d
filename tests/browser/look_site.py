#!/usr/bin/env python3
"""Opens pages of a built site in headless Chromium and checks that they look
as the site kit makes them look: the text fonts and the icon font are
loaded, every icon is drawn with "IconFont" (as the browser reports it, and
unlike the fallback letter of its character when the font is switched off),
ticked and empty check boxes differ, strong words are drawn heavier than
the words around them, each kind of list is drawn with its own marker
(bullets, letters, numbers), and the tokens of highlighted code are drawn in
the colours of the kit's code.css, legibly on their block; counts the code
blocks shown as the page opens. Keeps screenshots of every page at a desktop
and a phone size, and of every highlighted code block at both.

Usage: look_site.py [--serve] SITE_ROOT SHOTS_DIR NAME PAGE...
  --serve     serve SITE_ROOT/html on 127.0.0.1 and open the pages over HTTP
              (for a site built with deploy); without it the pages are
              opened from the disk (a local build)
  SHOTS_DIR   where the screenshots go, as NAME-<page>-<width>x<height>.png
  PAGE        pages relative to SITE_ROOT/html; fonts are checked on the
              first one

Prints "ok <check> <detail>" and "FAIL <check> <detail>" lines. Exit status 0
without FAIL lines, 1 with some, 2 when the browser could not be driven.
"""
import base64
import functools
import http.server
import os
import struct
import sys
import tempfile
import threading
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browse_site import ELEMENT_KEY, Driver  # noqa: E402

SIZES = [(1366, 900, False), (390, 844, True)]

failures = 0


def report(kind, check, detail=""):
    global failures
    if kind == "FAIL":
        failures += 1
    print(f"{kind} {check} {detail}".rstrip(), flush=True)


# ---- Pixels ----

def png_pixels(png):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG
    without interlacing, as Chromium writes its screenshots."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    at, data = 8, b""
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG format"
        elif kind == b"IDAT":
            data += body
        at += 12 + length
    step = 4 if colour == 6 else 3
    raw = zlib.decompress(data)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            left = line[x - step] if x >= step else 0
            up = previous[x]
            corner = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + ((left + up) >> 1)) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[x] = (line[x] + predictor) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, step)])
        previous = line
    return width, height, rows


def ink(png):
    """How much darker than its lightest pixel an image is, summed."""
    _, _, rows = png_pixels(png)
    levels = [sum(pixel) for row in rows for pixel in row]
    lightest = max(levels)
    return sum(lightest - level for level in levels)


# ---- The browser ----

def run_async(driver, script, *args):
    return driver.session_call("POST", "/execute/async", {"script": script, "args": list(args)})


def element_png(driver, element):
    return base64.b64decode(driver.session_call("GET", f"/element/{element[ELEMENT_KEY]}/screenshot"))


def set_viewport(driver, width, height, mobile):
    driver.session_call("POST", "/goog/cdp/execute", {
        "cmd": "Emulation.setDeviceMetricsOverride",
        "params": {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile}})


def screenshot(driver, path):
    with open(path, "wb") as out:
        out.write(base64.b64decode(driver.session_call("GET", "/screenshot")))


# The faces the page itself loaded, once every font it asked for has come.
FONTS_JS = """
const done = arguments[arguments.length - 1];
document.fonts.ready.then(() => done(Array.from(document.fonts)
  .filter(face => face.status === 'loaded')
  .map(face => face.family.replace(/["']/g, '') + ' ' + face.style)));
"""

# Every icon of the page: element, name and the character its ::before draws.
ICONS_JS = """
const icons = [];
for (const el of document.querySelectorAll('.icon')) {
  const name = (Array.from(el.classList).find(c => c.startsWith('icon-')) || '').slice(5);
  const content = getComputedStyle(el, '::before').content;
  const rect = el.getBoundingClientRect();
  icons.push({element: el, name: name, content: content, shown: rect.width > 0 && rect.height > 0});
}
return icons;
"""

# Opens every collapsible panel, so that the icons inside show too.
OPEN_PANELS_JS = """
for (const box of document.querySelectorAll('input[type="checkbox"][id^="toggle-checkbox_"]')) box.checked = true;
"""

# Switches the icon font's stylesheet off or on; the callback runs once the
# page has been drawn again.
ICON_FONT_JS = """
const [on, done] = arguments;
for (const link of document.querySelectorAll('link[rel="stylesheet"]')) {
  if (link.href.includes('icons.css')) link.disabled = !on;
}
document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));
"""

# The glyph of every character in the icon font, drawn on a canvas: how many
# pixels it inks.
GLYPH_INK_JS = """
const canvas = document.createElement('canvas');
canvas.width = canvas.height = 64;
const context = canvas.getContext('2d');
const inked = {};
for (const character of arguments[0]) {
  context.clearRect(0, 0, 64, 64);
  context.font = '48px IconFont';
  context.fillText(character, 4, 52);
  const pixels = context.getImageData(0, 0, 64, 64).data;
  let count = 0;
  for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 128) ++count;
  inked[character] = count;
}
return inked;
"""

# A strong word, and a plain copy of its text placed right after it.
STRONG_JS = """
const strong = document.querySelector('strong[id^="wob"]');
if (!strong) return null;
const plain = document.createElement('span');
plain.textContent = strong.textContent;
strong.after(plain);
return {strong: strong, plain: plain, text: strong.textContent,
        weights: [getComputedStyle(strong).fontWeight, getComputedStyle(plain).fontWeight]};
"""


# Every list of the page named for its kind of list ("liu_1"), with the
# marker its first item is drawn with.
LISTS_JS = """
return Array.from(document.querySelectorAll('ol[id], ul[id]'))
  .filter(list => /^li[a-z]_[0-9]+$/.test(list.id))
  .map(list => {
    const item = list.querySelector(':scope > li');
    return {id: list.id, marker: item ? getComputedStyle(item).listStyleType : ''};
  });
"""

# The marker each kind of list is drawn with: bullets for lists marked with
# ".", letters for letters, numbers for numbers.
LIST_MARKERS = {"liu": ("bullet", "disc"), "lia": ("lettered", "lower-alpha"), "lin": ("numbered", "decimal")}


def check_lists(driver, page):
    counts = {}
    for found in driver.run(LISTS_JS):
        kind = LIST_MARKERS.get(found["id"][:3])
        if not kind or not found["marker"]:
            continue
        name, marker = kind
        if found["marker"] != marker:
            report("FAIL", "lists", f"{page}: {found['id']} drawn with {found['marker']} instead of {marker}")
        counts[name] = counts.get(name, 0) + 1
    if counts:
        report("ok", "lists", f"{page}: " + ", ".join(f"{count} {name}" for name, count in sorted(counts.items())))


# Every code block of the page, with the collapsible blocks as the page
# opens: whether it takes room on the page.
SHOWN_CODE_JS = """
return Array.from(document.querySelectorAll('span.blo')).map(block => {
  const rect = block.getBoundingClientRect();
  return rect.width > 0 && rect.height > 0;
});
"""


def check_code_shown(driver, page):
    """Code blocks written outside collapsible blocks are shown without a
    click: the count of those shown as the page opens."""
    shown = driver.run(SHOWN_CODE_JS)
    if shown:
        report("ok", "code-shown", f"{page}: {sum(shown)} of {len(shown)} shown")


def content_character(content):
    """The character of a computed ::before content such as '"U"'."""
    return content[1:-1].replace("\\", "") if len(content) >= 3 and content[0] == content[-1] == '"' else ""


def check_fonts(driver, page):
    loaded = set(run_async(driver, FONTS_JS))
    for face in ("Figtree normal", "Figtree italic", "Fira Code normal", "IconFont normal"):
        if face in loaded:
            report("ok", "font", f"{page}: {face}")
        else:
            report("FAIL", "font", f"{page}: {face} not loaded (loaded: {', '.join(sorted(loaded)) or 'none'})")


def cdp(driver, command, params=None):
    return driver.session_call("POST", "/goog/cdp/execute", {"cmd": command, "params": params or {}})


def icon_fonts(driver):
    """For every icon of the page, in document order: the fonts the browser
    drew its ::before with (family names), empty when nothing was drawn."""
    cdp(driver, "DOM.enable")
    cdp(driver, "CSS.enable")
    root = cdp(driver, "DOM.getDocument", {"depth": -1})["root"]
    nodes = {}

    def walk(node):
        nodes[node["nodeId"]] = node
        for child in node.get("children", []) + node.get("pseudoElements", []):
            walk(child)

    walk(root)
    fonts = []
    for node_id in cdp(driver, "DOM.querySelectorAll", {"nodeId": root["nodeId"], "selector": ".icon"})["nodeIds"]:
        before = [n for n in nodes[node_id].get("pseudoElements", []) if n.get("pseudoType") == "before"]
        used = cdp(driver, "CSS.getPlatformFontsForNode", {"nodeId": before[0]["nodeId"]})["fonts"] if before else []
        fonts.append([font["familyName"] for font in used if font["glyphCount"] > 0])
    return fonts


def check_icons(driver, page):
    """Every icon is drawn with IconFont alone, its glyph inks pixels, and it
    looks different when the icon font is switched off (the fallback letter
    of its character)."""
    driver.run(OPEN_PANELS_JS)
    icons = driver.run(ICONS_JS)
    fonts = icon_fonts(driver)
    if len(fonts) != len(icons):
        report("FAIL", "icons", f"{page}: {len(icons)} icons, fonts of {len(fonts)}")
        return
    drawn = [(icon, used) for icon, used in zip(icons, fonts) if icon["name"] != "Nil"]
    hidden = [icon for icon, _ in drawn if not icon["shown"]]
    for icon in hidden:
        report("FAIL", "icon-hidden", f"{page}: {icon['name']} {icon['content']}")
    drawn = [(icon, used) for icon, used in drawn if icon["shown"]]
    if not drawn:
        report("FAIL", "icons", f"{page}: no icon shown")
        return
    characters = sorted({content_character(icon["content"]) for icon, _ in drawn})
    for character, count in sorted(driver.run(GLYPH_INK_JS, characters).items()):
        if count < 20:
            report("FAIL", "icon-glyph", f"{page}: IconFont draws nothing for {character!r}")
    with_font = [element_png(driver, icon["element"]) for icon, _ in drawn]
    run_async(driver, ICON_FONT_JS, False)
    without_font = [element_png(driver, icon["element"]) for icon, _ in drawn]
    run_async(driver, ICON_FONT_JS, True)
    for (icon, used), picture, fallback in zip(drawn, with_font, without_font):
        name = f"{page}: {icon['name']} {icon['content']} drawn with {', '.join(used) or 'nothing'}"
        if used != ["IconFont"]:
            report("FAIL", "icon", name)
        elif picture == fallback:
            report("FAIL", "icon", f"{name}, the same as without the icon font")
        else:
            report("ok", "icon", name)
    shown = [icon for icon, _ in drawn]
    pictures = {}
    for icon, picture in zip(shown, with_font):
        pictures.setdefault(icon["name"], picture)
    if "Check" in pictures and "CheckEmpty" in pictures:
        same = pictures["Check"] == pictures["CheckEmpty"]
        report("FAIL" if same else "ok", "check-boxes", f"{page}: ticked and empty boxes "
               + ("look the same" if same else "differ"))
    report("ok", "icons", f"{page}: {len(shown)} shown of {len(shown) + len(hidden)}")


def check_strong(driver, page):
    words = driver.run(STRONG_JS)
    if not words:
        return
    strong, plain = ink(element_png(driver, words["strong"])), ink(element_png(driver, words["plain"]))
    detail = (f"{page}: {words['text'].strip()!r} weights {words['weights'][0]} and {words['weights'][1]}, "
              f"ink {strong} and {plain}")
    report("ok" if strong > plain * 1.05 else "FAIL", "strong", detail)


# Every highlighted code block: its element and colours, and, per token
# class, the colour the page draws it with and the colour code.css gives it.
CODE_JS = """
const declared = {};
for (const sheet of document.styleSheets) {
  let rules = [];
  try { rules = sheet.cssRules; } catch (e) { continue; }
  for (const rule of rules) {
    const match = /^\\.(hl-[a-z]+)$/.exec(rule.selectorText || '');
    if (match && rule.style.color) declared[match[1]] = rule.style.color;
  }
}
const blocks = Array.from(document.querySelectorAll('.blo')).filter(b => b.querySelector('[class^="hl-"]'));
return blocks.map(block => {
  const style = getComputedStyle(block);
  const tokens = {};
  for (const span of block.querySelectorAll('[class^="hl-"]')) {
    tokens[span.className] = {drawn: getComputedStyle(span).color, declared: declared[span.className] || ''};
  }
  return {element: block, text: style.color, background: style.backgroundColor, tokens: tokens};
});
"""


def rgb(colour):
    """(r, g, b) of a computed colour such as 'rgb(139, 42, 110)'."""
    return tuple(int(part) for part in colour[colour.index("(") + 1:colour.index(")")].split(",")[:3])


def contrast(a, b):
    def luminance(colour):
        def channel(value):
            c = value / 255
            return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
        r, g, b = (channel(v) for v in rgb(colour))
        return 0.2126 * r + 0.7152 * g + 0.0722 * b
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def check_code(driver, page):
    """Every token class is drawn in the colour code.css declares for it,
    apart from the block's own text colour, at 4.5:1 or more on the block."""
    blocks = driver.run(CODE_JS)
    if not blocks:
        return []
    colours = set()
    count = 0
    for block in blocks:
        for name, token in sorted(block["tokens"].items()):
            count += 1
            drawn, declared = token["drawn"], token["declared"]
            colours.add(drawn)
            if not declared or rgb(drawn) != rgb(declared):
                report("FAIL", "code", f"{page}: {name} drawn {drawn}, code.css says {declared or 'nothing'}")
            elif rgb(drawn) == rgb(block["text"]):
                report("FAIL", "code", f"{page}: {name} drawn in the block's own colour")
            elif contrast(drawn, block["background"]) < 4.5:
                report("FAIL", "code", f"{page}: {name} {drawn} on {block['background']}: "
                       f"{contrast(drawn, block['background']):.2f}:1")
    report("ok", "code", f"{page}: {len(blocks)} highlighted blocks, {count} token classes drawn in "
           f"{len(colours)} colours")
    return [block["element"] for block in blocks]


def shot_name(name, page, width, height):
    stem = os.path.splitext(page)[0].replace("/", "_")
    return f"{name}-{stem}-{width}x{height}.png"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    arguments = sys.argv[1:]
    serve = arguments[:1] == ["--serve"]
    if serve:
        arguments = arguments[1:]
    if len(arguments) < 4:
        print(__doc__)
        return 2
    site_root, shots, name, pages = os.path.abspath(arguments[0]), arguments[1], arguments[2], arguments[3:]
    web_root = os.path.join(site_root, "html")
    os.makedirs(shots, exist_ok=True)
    server = None
    if serve:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                 functools.partial(QuietHandler, directory=web_root))
        threading.Thread(target=server.serve_forever, daemon=True).start()
    with tempfile.TemporaryDirectory(prefix="zet-look-") as profile:
        try:
            driver = Driver(profile)
        except (RuntimeError, OSError) as error:
            print(f"browser: {error}")
            return 2
        try:
            for index, page in enumerate(pages):
                if server:
                    url = f"http://127.0.0.1:{server.server_address[1]}/{urllib.parse.quote(page)}"
                else:
                    url = "file://" + urllib.parse.quote(os.path.join(web_root, page))
                for width, height, mobile in SIZES:
                    set_viewport(driver, width, height, mobile)
                    driver.open(url)
                    run_async(driver, FONTS_JS)
                    path = os.path.join(shots, shot_name(name, page, width, height))
                    screenshot(driver, path)
                    report("ok", "screenshot", path)
                    for number, block in enumerate(check_code(driver, page)):
                        code_path = os.path.join(shots, shot_name(f"{name}-code{number}", page, width, height))
                        with open(code_path, "wb") as out:
                            out.write(element_png(driver, block))
                        report("ok", "code-screenshot", code_path)
                set_viewport(driver, *SIZES[0])
                driver.open(url)
                if index == 0:
                    check_fonts(driver, page)
                check_code_shown(driver, page)
                check_strong(driver, page)
                check_lists(driver, page)
                check_icons(driver, page)
        except RuntimeError as error:
            report("FAIL", "browser", str(error))
        finally:
            driver.quit()
            if server:
                server.shutdown()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
