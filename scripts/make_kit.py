#!/usr/bin/python3
"""Makes the site kit: the fonts, stylesheets, favicon and licenses that every
page links to, laid out as they sit under a site's html/ folder.

Usage (normally through scripts/make_kit.sh, which fetches the packages):
  make_kit.py --figtree DIR --fira-code DIR --fork-awesome TTF
              --fork-awesome-copyright FILE --fork-awesome-version VERSION
              --icons site/icons.cpp --out DIR

  --figtree, --fira-code  unpacked npm packages @fontsource-variable/figtree
                          and @fontsource-variable/fira-code
  --fork-awesome          the TrueType font of Debian's fonts-fork-awesome
  --icons                 the icon table of the programs: the character code of
                          every icon is read from it
  --out                   an empty or missing folder

Runs with Debian's python3 (fontTools, brotli and cairo are Debian's modules).
The same inputs give the same bytes: the only date the icon font carries is
the one of the font it is made from.
"""
import argparse
import json
import math
import os
import re
import shutil
import sys

import cairo
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.basePen import BasePen
from fontTools.pens.boundsPen import ControlBoundsPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

# ---- The text fonts ----

# A font of the kit: the family the site stylesheet names, the npm package
# folder it comes from, the file name stem, and its faces (style, the
# package's file suffix, the kit's style part of the name).
TEXT_FONTS = [
    ("Figtree", "figtree", "Figtree", [("normal", "wght-normal", ""), ("italic", "wght-italic", "_italic")]),
    ("Fira Code", "fira-code", "FiraCode", [("normal", "wght-normal", "")]),
]

# The latin subset is the one the page heads preload, under the plain name;
# the other subsets get the subset's name in theirs.
MAIN_SUBSET = "latin"


def kit_font_name(stem, style_part, subset):
    middle = "" if subset == MAIN_SUBSET else "_" + subset
    return f"{stem}{style_part}{middle}_variable.woff2"


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def subset_order(unicode_ranges):
    """The latin subset first, then the others by name."""
    return [MAIN_SUBSET] + sorted(s for s in unicode_ranges if s != MAIN_SUBSET)


def text_font_faces(packages, out_fonts):
    """Copies every woff2 of the packages into the kit; gives the @font-face
    rules and the rows of the sources list."""
    rules, sources = [], []
    for family, package_name, stem, faces in TEXT_FONTS:
        package = packages[package_name]
        metadata = read_json(os.path.join(package, "metadata.json"))
        version = read_json(os.path.join(package, "package.json"))["version"]
        ranges = read_json(os.path.join(package, "unicode.json"))
        weight = metadata["variable"]["wght"]
        for style, suffix, style_part in faces:
            for subset in subset_order(ranges):
                source = os.path.join(package, "files", f"{package_name}-{subset}-{suffix}.woff2")
                name = kit_font_name(stem, style_part, subset)
                shutil.copyfile(source, os.path.join(out_fonts, name))
                rules.append(
                    "@font-face {\n"
                    f'  font-family: "{family}";\n'
                    f"  font-style: {style};\n"
                    f"  font-weight: {weight['min']} {weight['max']};\n"
                    "  font-display: swap;\n"
                    f'  src: url(../fonts/{name}) format("woff2");\n'
                    f"  unicode-range: {ranges[subset].replace(',', ', ')};\n"
                    "}\n")
                sources.append(f"{name}: {family} {style}, {subset} characters, weights {weight['min']} to "
                               f"{weight['max']}; npm @fontsource-variable/{package_name} {version}; "
                               f"LICENSE-{stem}.txt")
        shutil.copyfile(os.path.join(package, "LICENSE"), os.path.join(out_fonts, f"LICENSE-{stem}.txt"))
    return rules, sources


STYLESHEET_NOTE = (
    "/* {what}\n"
    "   The addresses are relative to this file and written without quotes:\n"
    "   every build leaves such addresses as they are, so they serve pages\n"
    "   opened from the disk and pages served from html/ alike, wherever the\n"
    "   site folder lies. */\n")


# ---- The code colours ----

# The colour of each kind of token in highlighted code (the classes of
# site/code_highlight.cpp). Each keeps a contrast of at least 4.5:1 (WCAG AA)
# on the code block's background, which tests/site/code_highlight_test.cpp
# checks.
CODE_BACKGROUND = "#f2f2f2"
CODE_COLOURS = [
    ("hl-key", "#8b2a6e", "font-weight: 500;"),
    ("hl-type", "#0b6172", ""),
    ("hl-builtin", "#2f5597", ""),
    ("hl-function", "#1c4f8f", ""),
    ("hl-variable", "#7a4500", ""),
    ("hl-constant", "#a0302c", ""),
    ("hl-number", "#a0451a", ""),
    ("hl-string", "#2d6a16", ""),
    ("hl-escape", "#8a5300", ""),
    ("hl-comment", "#626262", ""),
    ("hl-alert", "#a31b1b", "font-weight: 500;"),
    ("hl-operator", "#55506e", ""),
    ("hl-directive", "#8a4700", ""),
    ("hl-attribute", "#6b4796", ""),
    ("hl-other", "#4a5560", ""),
    ("hl-error", "#b0001e", "text-decoration: underline wavy;"),
]


def code_stylesheet():
    rules = "".join(f".{name} {{ color: {colour};{' ' + extra if extra else ''} }}\n"
                    for name, colour, extra in CODE_COLOURS)
    return ("/* The colours of highlighted code: pages built with the highlight option\n"
            "   wrap the tokens of code blocks in spans of these classes. Each colour\n"
            f"   keeps a contrast of at least 4.5:1 on the code blocks' background, {CODE_BACKGROUND}. */\n" + rules)


# ---- The icon font ----

# The glyph of Fork Awesome that draws each icon, by icon name. "Colon" has
# no glyph of its own: it is made of two dots (see colon_glyph). "Nil" is no
# icon.
ICON_GLYPHS = {
    "Menu": "bars",
    "Unlink": "chain-broken",
    "Eye": "eye",
    "DownDir": "caret-down",
    "UpDir": "caret-up",
    "LeftDir": "caret-left",
    "RightDir": "caret-right",
    "At": "at",
    "Clone": "clone",
    "Clipboard": "clipboard",
    "ListNested": "list-ul",
    "Thlist": "th-list",
    "Pencil": "pencil",
    "EllipsisVert": "ellipsis-v",
    "Ellipsis": "ellipsis-h",
    "CircleEmpty": "circle-o",
    "DotCircle": "dot-circle-o",
    "Link": "link",
    "Attach": "paperclip",
    "Brush": "paint-brush",
    "List": "list",
    "Info": "info-circle",
    "Attention": "exclamation-triangle",
    "CancelCircle": "times-circle",
    "Colon": None,
    "HelpCircled": "question-circle",
    "Calendar": "calendar",
    "CC": "creative-commons",
    "User": "user",
    "Quote": "quote-left",
    "Tag": "tag",
    "Comment": "comment",
    "Square": "square",
    "CheckEmpty": "square-o",
    "Check": "check-square-o",
    "Bookmark": "bookmark",
}

ICON_ROW = re.compile(r'\{\s*(\d+)\s*,\s*"(\w+)"\s*,\s*(0x[0-9A-Fa-f]+|0)\s*\}')


def icon_codes(icons_source):
    """Icon name to character code, from the programs' icon table."""
    with open(icons_source, encoding="utf-8") as f:
        rows = ICON_ROW.findall(f.read())
    codes = {name: int(code, 16) for _, name, code in rows if code != "0"}
    if set(codes) != set(ICON_GLYPHS):
        sys.exit(f"make_kit: the icon table of {icons_source} names {sorted(codes)}, "
                 f"the kit draws {sorted(ICON_GLYPHS)}")
    return codes


def outline(glyph_set, name, transform=None):
    pen = TTGlyphPen(glyph_set)
    glyph_set[name].draw(TransformPen(pen, transform) if transform else pen)
    return pen.glyph()


def colon_glyph(glyph_set, advance):
    """Two filled dots, one above the other, centred in the advance."""
    bounds = ControlBoundsPen(glyph_set)
    glyph_set["circle"].draw(bounds)
    x_min, y_min, x_max, y_max = bounds.bounds
    scale = 384 / (x_max - x_min)
    pen = TTGlyphPen(glyph_set)
    for bottom in (0, 896):
        dx = advance / 2 - scale * (x_min + x_max) / 2
        dy = bottom - scale * y_min
        glyph_set["circle"].draw(TransformPen(pen, (scale, 0, 0, scale, round(dx), round(dy))))
    return pen.glyph()


def build_icon_font(source_path, codes, version, out_path):
    source = TTFont(source_path)
    glyph_set = source.getGlyphSet()
    metrics = source["hmtx"].metrics
    units = source["head"].unitsPerEm
    stamp = source["head"].created

    order = [".notdef", "space"]
    glyphs = {".notdef": outline(glyph_set, ".notdef"), "space": outline(glyph_set, "space")}
    advances = {".notdef": metrics[".notdef"][0], "space": metrics["space"][0]}
    cmap = {0x20: "space", 0xA0: "space"}
    for name, code in sorted(codes.items(), key=lambda item: item[1]):
        glyph_name = "icon" + name
        source_name = ICON_GLYPHS[name]
        if source_name:
            glyphs[glyph_name] = outline(glyph_set, source_name)
            advances[glyph_name] = metrics[source_name][0]
        else:
            advances[glyph_name] = units // 2
            glyphs[glyph_name] = colon_glyph(glyph_set, advances[glyph_name])
        order.append(glyph_name)
        cmap[code] = glyph_name

    builder = FontBuilder(units, isTTF=True)
    builder.font.recalcTimestamp = False
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(glyphs)
    glyf = builder.font["glyf"]
    builder.setupHorizontalMetrics({name: (advances[name], glyf[name].xMin if glyf[name].numberOfContours else 0)
                                    for name in order})
    hhea, os2 = source["hhea"], source["OS/2"]
    builder.setupHorizontalHeader(ascent=hhea.ascent, descent=hhea.descent)
    builder.setupNameTable({
        "copyright": "Copyright 2012-2018 Dave Gandy, 2018 Fork Awesome",
        "familyName": "IconFont",
        "styleName": "Regular",
        "uniqueFontIdentifier": f"IconFont from Fork Awesome {version}",
        "fullName": "IconFont",
        "version": "Version 1.000",
        "psName": "IconFont-Regular",
        "description": f"The glyphs of Fork Awesome {version} that the site's icons draw, each on its icon's character",
        "licenseDescription": "This Font Software is licensed under the SIL Open Font License, Version 1.1.",
        "licenseInfoURL": "https://openfontlicense.org",
    })
    builder.setupOS2(sTypoAscender=os2.sTypoAscender, sTypoDescender=os2.sTypoDescender,
                     sTypoLineGap=os2.sTypoLineGap, usWinAscent=os2.usWinAscent, usWinDescent=os2.usWinDescent,
                     fsType=0, achVendID="ZET ")
    builder.setupPost()
    builder.setupHead(unitsPerEm=units, created=stamp, modified=stamp)
    builder.font.flavor = "woff2"
    builder.save(out_path)
    return TTFont(out_path)


def license_from_debian_copyright(copyright_path):
    """The OFL text of a Debian copyright file: the paragraph that starts
    with "License: OFL-1.1" and holds the text, unfolded."""
    with open(copyright_path, encoding="utf-8") as f:
        paragraphs = f.read().split("\n\n")
    for paragraph in paragraphs:
        lines = paragraph.strip("\n").split("\n")
        if lines[0].strip() == "License: OFL-1.1" and len(lines) > 1:
            body = [line[1:].rstrip() for line in lines[1:]]
            return "\n".join("" if text == "." else text for text in body) + "\n"
    return ""


# ---- The favicon ----

class CairoPen(BasePen):
    """Draws a glyph's outline into a cairo path."""

    def __init__(self, glyph_set, context):
        super().__init__(glyph_set)
        self.context = context

    def _moveTo(self, p):
        self.context.move_to(*p)

    def _lineTo(self, p):
        self.context.line_to(*p)

    def _curveToOne(self, p1, p2, p3):
        self.context.curve_to(*p1, *p2, *p3)

    def _closePath(self):
        self.context.close_path()


FAVICON_SIZE = 32
FAVICON_GLYPH = "iconPencil"
FAVICON_BACKGROUND = (0x0f / 255, 0x0d / 255, 0x5f / 255)  # the colour of the site's links
FAVICON_INK = (0xff / 255, 0xfd / 255, 0xf9 / 255)


def draw_favicon(icon_font, out_path):
    """The pencil icon, light on a rounded square of the links' colour."""
    glyph_set = icon_font.getGlyphSet()
    bounds = ControlBoundsPen(glyph_set)
    glyph_set[FAVICON_GLYPH].draw(bounds)
    x_min, y_min, x_max, y_max = bounds.bounds
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, FAVICON_SIZE, FAVICON_SIZE)
    context = cairo.Context(surface)
    radius, size = 6, FAVICON_SIZE
    context.new_sub_path()
    context.arc(size - radius, radius, radius, -math.pi / 2, 0)
    context.arc(size - radius, size - radius, radius, 0, math.pi / 2)
    context.arc(radius, size - radius, radius, math.pi / 2, math.pi)
    context.arc(radius, radius, radius, math.pi, 3 * math.pi / 2)
    context.close_path()
    context.set_source_rgb(*FAVICON_BACKGROUND)
    context.fill()
    # Font units grow upwards, pixels downwards: the glyph is flipped and
    # centred in a 20 pixel square.
    scale = 20 / max(x_max - x_min, y_max - y_min)
    context.translate(size / 2, size / 2)
    context.scale(scale, -scale)
    context.translate(-(x_min + x_max) / 2, -(y_min + y_max) / 2)
    glyph_set[FAVICON_GLYPH].draw(CairoPen(glyph_set, context))
    context.set_fill_rule(cairo.FILL_RULE_WINDING)
    context.set_source_rgb(*FAVICON_INK)
    context.fill()
    surface.write_to_png(out_path)


# ---- The kit ----

def write_text(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--figtree", "--fira-code", "--fork-awesome", "--fork-awesome-copyright",
                   "--fork-awesome-version", "--icons", "--out"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()

    out = args.out
    if os.path.exists(out) and os.listdir(out):
        sys.exit(f"make_kit: {out} is not empty")
    fonts = os.path.join(out, "shared", "fonts")
    css = os.path.join(out, "shared", "css")
    images = os.path.join(out, "assets", "images")
    for folder in (fonts, css, images):
        os.makedirs(folder, exist_ok=True)

    rules, sources = text_font_faces({"figtree": args.figtree, "fira-code": args.fira_code}, fonts)
    write_text(os.path.join(css, "fonts.css"),
               STYLESHEET_NOTE.format(what='The text fonts: "Figtree" for running text, "Fira Code" for code.')
               + "".join(rules))

    icon_font = build_icon_font(args.fork_awesome, icon_codes(args.icons), args.fork_awesome_version,
                                os.path.join(fonts, "IconFont.woff2"))
    write_text(os.path.join(css, "icons.css"),
               STYLESHEET_NOTE.format(what='The icon font: each icon of the pages is a glyph of "IconFont".')
               + "@font-face {\n"
               '  font-family: "IconFont";\n'
               "  font-style: normal;\n"
               "  font-weight: normal;\n"
               "  font-display: block;\n"
               '  src: url(../fonts/IconFont.woff2) format("woff2");\n'
               "}\n")
    write_text(os.path.join(css, "code.css"), code_stylesheet())
    fork_awesome_license = license_from_debian_copyright(args.fork_awesome_copyright)
    if not fork_awesome_license.strip():
        sys.exit(f"make_kit: no OFL text in {args.fork_awesome_copyright}")
    write_text(os.path.join(fonts, "LICENSE-IconFont.txt"),
               "IconFont is made of glyphs of Fork Awesome (https://forkawesome.github.io),\n"
               "Copyright 2012-2018 Dave Gandy <drgandy@alum.mit.edu>, 2018 Fork Awesome.\n\n"
               "This Font Software is licensed under the SIL Open Font License, Version 1.1.\n\n"
               + fork_awesome_license)
    sources.append(f"IconFont.woff2: the icons, glyphs of Fork Awesome {args.fork_awesome_version} "
                   "(Debian fonts-fork-awesome); LICENSE-IconFont.txt")

    draw_favicon(icon_font, os.path.join(images, "favicon-32x32.png"))
    write_text(os.path.join(fonts, "FONTS.txt"),
               "The fonts of this folder, where they come from and their licenses (all\n"
               "SIL Open Font License 1.1). Made by scripts/make_kit.sh of the zet sources.\n\n" + "\n".join(sources) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
