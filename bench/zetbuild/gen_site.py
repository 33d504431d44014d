#!/usr/bin/env python3
"""Generates a site of N documents twice: as ZET documents for zetbuild and as
the same content in Markdown for Hugo.

Usage: gen_site.py N OUT [--seed S] [--no-hugo]

Writes
  OUT/zet/   site root for zetbuild: docs/sNNN/dNNNNNN.zet, the two templates,
             a stylesheet and an image under html/
  OUT/hugo/  Hugo site: hugo.toml, content/pages/sNNN/dNNNNNN.md, one
             layouts/_default/single.html, the same stylesheet and image
Both publish document i of folder k to /pages/sNNN/dNNNNNN.html.

Document sizes follow a log-normal spread with a median near 6 KB. Every
document mixes the constructs of ZET: header keys, headings on three levels,
paragraphs with strong, emphasised and inline-code words, remote and local
links, footnotes, anchors and internal links, check boxes, embedded tags,
quotes (nested), block and inline contexts, code blocks, numbered, lettered
and bullet lists, tables, images, separators and comments. The generator is
deterministic for a given seed.
"""
import math
import os
import random
import sys

DOCS_PER_FOLDER = 100
MEDIAN_BYTES = 4600  # the last section and the footnotes add about 1 KB

WORDS = """able about above across action active actual adapt after again agent agree ahead alarm album alert
align alive allow alone along alpha alter amber among angle ankle annex apart apple apply arena argue arise
armor array arrow aside asset atlas audio audit avoid awake award aware basic batch beach beard begin being
below bench berry birth black blade blank blend bless blind block bloom board boost bound brain brand brave
bread break brick brief bring broad brook brown brush build bunch burst cabin cable camel canal candy carbon
cargo carry catch cause cedar chain chair chalk charm chart chase cheap check chest chief child chord civic
claim class clean clear clerk click cliff climb clock close cloth cloud coach coast color comet coral couch
count court cover craft crane crisp cross crowd crown curve cycle daily dance delta dense depth diary digit
dinner draft drama dream dress drift drink drive eager early earth easel eight elbow elder empty enjoy enter
equal error essay event exact exile extra fable faint faith false fancy feast fence fiber field final flame
flash fleet flock floor flour fluid focus forge forth frame fresh front frost fruit gamma giant given glass
globe glove grace grain grand grape graph grass great green grid group guard guess guest guide habit happy
harbor heart heavy hedge honey horse hotel house human humor ideal image index inner input issue ivory jelly
jewel joint judge juice kayak kernel knife label lance large laser later layer lemon level light limit linen
liver local logic lunar magic major maple march match medal merit metal meter minor model money month moral
motor mount mouse music naval nerve never night noble noise north novel nurse ocean offer olive onion opera
orbit order other outer owner oxide paint panel paper party pasta patch pause peach pearl pedal penny phase
piano pilot pitch pixel place plain plane plant plate plaza point polar pound power press price pride prime
print prism prize proof proud pulse punch quest quick quiet quilt radar radio raise rally ranch range rapid
raven reach ready realm rebel relay reply rider ridge rifle right river robin robot rocky rough round route
royal rural salad sauce scale scene scope score scout shade shape share sharp shelf shell shift shine shore
short sight silent silver skill slate sleep slice slope small smile smoke snake solar solid sound south space
spare spark spice spine split spoon sport spray squad stack staff stage stair stamp stand start state steam
steel stone storm story stove straw strip study sugar suite sunny super swamp sweet swift table taste teach
tempo thank theme thick thumb tiger timer title toast token torch total tower trace track trade trail train
trend trial tribe trust truth tulip tuner twist ultra uncle union unity upper urban usage usual valid value
valve vapor vault video vigor vinyl viola virtue vista vital vivid vocal voice wagon waste watch water wheat
wheel whole width winter woman world worth yield young youth zebra zesty café naïve über façade élan Zürich
København 東京 Москва""".split()

# Table cells keep to ASCII so that padding by characters keeps the border
# pipe in one column.
ASCII_WORDS = [w for w in WORDS if w.isascii()]

CODE_SNIPPETS = [
    ["int add(int a, int b) {", "  return a + b;", "}"],
    ["for (int i = 0; i < count; ++i) {", "  total += values[i];", "}"],
    ["def greet(name):", "    print(\"hello\", name)", "    return len(name)"],
    ["SELECT id, title FROM pages", "  WHERE folder = 'notes'", "  ORDER BY id;"],
    ["struct Point {", "  float x, y;", "};", "Point p = {1.0f, 2.0f};"],
    ["if (a < b && b > c) {", "  swap(a, c);", "}"],
    ["<div class=\"box\">", "  <span>inline</span>", "</div>"],
]


class Doc:
    """One document being written in both languages at once."""

    def __init__(self, rng, index, folder, total):
        self.rng = rng
        self.index = index
        self.folder = folder
        self.total = total
        self.zet = []
        self.md = []
        self.footnotes = []  # (number, words)
        self.anchors = 0

    def size(self):
        return sum(len(line) + 1 for line in self.zet)

    # ---- words ----

    def words(self, low, high):
        return [self.rng.choice(WORDS) for _ in range(self.rng.randint(low, high))]

    def phrase(self, low=2, high=4):
        return " ".join(self.words(low, high))

    def other_page(self):
        other = self.rng.randrange(self.total)
        return f"/pages/s{other // DOCS_PER_FOLDER:03d}/d{other:06d}.html"

    def decorated(self):
        """One piece of running text: (zet, markdown). Every piece starts and
        ends with a word, so pieces join with blanks."""
        kind = self.rng.randrange(24)
        if kind == 0:
            w = self.phrase(1, 3)
            return f"_{w}_", f"**{w}**"
        if kind == 1:
            w = self.phrase(1, 2)
            return f"__{w}__", f"*{w}*"
        if kind == 2:
            code = self.rng.choice(["x + 1", "a < b", "run()", "n * 2", "len(s)", "i++"])
            return f"the `{code}` call", f"the `{code}` call"
        if kind == 3:
            path = "/".join(self.words(1, 3))
            desc = self.phrase(1, 3)
            return f'see "https://example.org/{path}"({desc}) there', f"see [{desc}](https://example.org/{path}) there"
        if kind == 4:
            page, desc = self.other_page(), self.phrase(1, 3)
            return f'read "{page}"({desc}) first', f"read [{desc}]({page}) first"
        if kind == 5 and len(self.footnotes) < 200:
            number = len(self.footnotes) + 1
            self.footnotes.append((number, self.phrase(4, 10)))
            w = self.rng.choice(WORDS)
            return f"{w}[*{number}] again", f"{w}[^{number}] again"
        if kind == 6:
            mark = self.rng.choice(["[x]", "[ ]"])
            return f"done {mark} so far", f"done {mark} so far"
        if kind == 7:
            key = self.rng.choice(["Ctrl", "Alt", "Enter", "Tab"])
            return (f'press ~{{<span class="key">{key}</span>}}~ now',
                    f'press <span class="key">{key}</span> now')
        if kind == 8 and self.anchors < 50:
            self.anchors += 1
            w = self.rng.choice(WORDS)
            return (f"mark {w}[#{self.anchors}]_ here",
                    f'mark <span id="int_{self.anchors}"></span>{w} here')
        if kind == 9 and self.anchors:
            n = self.rng.randint(1, self.anchors)
            desc = self.phrase(1, 2)
            return f"as in [#{n}]({desc}) above", f"as in [{desc}](#int_{n}) above"
        if kind == 10:
            a, b = self.phrase(2, 3), self.phrase(2, 3)
            return f"aside ``{a} | {b}`` then", f'aside <span class="ctx">{a} · {b}</span> then'
        if kind == 11:
            return "a \\[bracket\\] here", "a \\[bracket\\] here"
        w = self.phrase(1, 3)
        return w, w

    def sentence(self, low=6, high=16):
        zet, md = [], []
        count = self.rng.randint(low, high)
        first = self.rng.choice(WORDS).capitalize()
        zet.append(first)
        md.append(first)
        while len(zet) < count:
            z, m = self.decorated()
            zet.append(z)
            md.append(m)
        last = self.rng.choice(WORDS)
        return " ".join(zet) + f" {last}.", " ".join(md) + f" {last}."

    def paragraph_text(self):
        pieces = [self.sentence() for _ in range(self.rng.randint(1, 3))]
        return " ".join(z for z, _ in pieces), " ".join(m for _, m in pieces)

    # ---- blocks ----

    def add(self, zet, md):
        self.zet.append(zet)
        if md is not None:
            self.md.append(md)

    def heading(self, level):
        title = self.phrase(2, 5).capitalize()
        self.add(" " * (4 * level) + title, "#" * (level + 2) + " " + title)
        self.md.append("")

    def paragraph(self, level):
        z, m = self.paragraph_text()
        self.add(" " * (4 * level + 2) + z, m)
        self.md.append("")

    def quote(self):
        z, m = self.sentence()
        self.add("  > " + z, "> " + m)
        z, m = self.sentence()
        self.add("    " + z, ">\n> " + m)
        if self.rng.random() < 0.4:
            z, m = self.sentence()
            self.add("    > " + z, ">\n> > " + m)
        self.md.append("")
        self.paragraph(0)

    def context(self):
        # After a line at indentation 0 (a separator, say) a block would be
        # read as a second document panel: a paragraph goes first.
        self.paragraph(0)
        title, body = self.phrase(2, 4).capitalize(), self.paragraph_text()
        self.add("  ``", None)
        self.add("  remark: " + self.phrase(3, 6), None)
        self.add("  " + title, None)
        self.add("    " + body[0], None)
        self.add("  ``", None)
        self.md.append(f"<details><summary>i</summary>\n\n{title}\n\n{body[1]}\n\n</details>\n")
        self.paragraph(0)

    def code(self):
        lines = self.rng.choice(CODE_SNIPPETS)
        lang = self.rng.choice(["c", "python", "sql", "cpp", ""])
        self.add("  ```" + lang, "```" + lang)
        for line in lines:
            self.add("  " + line, line)
        self.add("  ```", "```")
        self.md.append("")
        self.paragraph(0)

    def lists(self):
        for n in range(1, self.rng.randint(3, 5)):
            text = self.phrase(3, 7)
            self.add(f"  {n}. {text}", f"{n}. {text}")
            if n == 2:
                for letter in "ab":
                    text = self.phrase(3, 6)
                    self.add(f"    {letter}. {text}", f"   1. {text}")
        self.md.append("")
        self.paragraph(0)
        for _ in range(self.rng.randint(2, 4)):
            text, mark = self.phrase(3, 7), self.rng.choice(["", "[x] ", "[ ] "])
            self.add(f"  . {text} {mark}item", f"- {text} {mark}item")
        self.md.append("")
        self.paragraph(0)

    def table(self):
        columns = self.rng.randint(2, 4)
        width = 14
        inner = columns * (width + 3) - 1
        rule = "  |" + "-" * inner + "|"

        def row(cells):
            return "  |" + "|".join(f" {c:<{width}} " for c in cells) + "|"

        head = [self.rng.choice(ASCII_WORDS)[:width] for _ in range(columns)]
        self.add(rule, None)
        self.add(row(head), "| " + " | ".join(head) + " |")
        self.add(rule, "|" + "|".join("---" for _ in head) + "|")
        for _ in range(self.rng.randint(2, 5)):
            cells = [self.rng.choice(ASCII_WORDS)[:width] for _ in range(columns)]
            self.add(row(cells), "| " + " | ".join(cells) + " |")
            self.add(rule, None)
        self.md.append("")
        self.paragraph(0)

    def image(self):
        alt = self.phrase(2, 4)
        w, h = self.rng.choice([(48, 32), (640, 480), (320, 200)])
        self.add(f'  _"/assets/images/sample.jpg"({w}x{h}, "{alt}")', f"![{alt}](/assets/images/sample.jpg)")
        self.md.append("")
        self.paragraph(0)

    def separator(self):
        self.add("---", "***")
        self.md.append("")

    def comment(self):
        self.add("  // " + self.phrase(3, 6), None)


def header(doc, rng, title, output):
    month, day = rng.randint(1, 12), rng.randint(1, 28)
    name = rng.choice(["Ada", "Brook", "Chen", "Dana", "Émile", "Farah"])
    cats = rng.sample(["notes", "travel", "code", "books", "garden", "music"], rng.randint(1, 3))
    draft = rng.random() < 0.01
    toc = rng.random() < 0.1
    zet = ["``", f"title: {title}", f"author: {name}", f'author_link: "https://example.org/people/{name}"',
           f"creation_date: 2023-{month:02d}-{day:02d}", f"last_modification_date: 2024-{month:02d}-{day:02d}",
           f"remark: {doc.phrase(3, 6)}", f"excerpt: {doc.phrase(4, 8)}", f"summary: {doc.phrase(4, 8)}",
           f'category: "{";".join(cats)}"', "includes: nothing", "status: " + ("draft" if draft else "published")]
    if toc:
        zet.append("toc: none")
    zet += [f'output_path: "{output}"', "``"]
    md = ["---", f'title: "{title}"', f'author: "{name}"', f"date: 2023-{month:02d}-{day:02d}",
          f"lastmod: 2024-{month:02d}-{day:02d}", f'summary: "{doc.phrase(4, 8)}"',
          "categories: [" + ", ".join(f'"{c}"' for c in cats) + "]", f"draft: {'true' if draft else 'false'}",
          "---", ""]
    return zet, md


def make_document(rng, index, total):
    folder = index // DOCS_PER_FOLDER
    doc = Doc(rng, index, folder, total)
    target = min(40000, max(1500, int(rng.lognormvariate(math.log(MEDIAN_BYTES), 0.45))))
    title = doc.phrase(2, 5).capitalize()
    output = f"pages/s{folder:03d}/d{index:06d}.html"
    zet_header, md_header = header(doc, rng, title, output)
    doc.md = md_header
    blocks = [doc.quote, doc.context, doc.code, doc.lists, doc.table, doc.image, doc.separator, doc.comment]
    # Sections until the size is reached; the footnote lines come on top.
    while doc.size() < target:
        doc.heading(0)
        doc.paragraph(0)
        rng.choice(blocks)()
        if rng.random() < 0.6 and doc.size() < target:
            doc.heading(1)
            doc.paragraph(1)
            if rng.random() < 0.4:
                doc.heading(2)
                doc.paragraph(2)
        if doc.size() < target:
            rng.choice(blocks)()
    for number, words in doc.footnotes:
        doc.zet.append(f"[*{number}] {words}")
        doc.md.append(f"[^{number}]: {words}")
    return "\n".join(zet_header + doc.zet) + "\n", "\n".join(doc.md) + "\n", folder


HEAD_TEMPLATE = """<head>
<meta charset="utf-8">
<link rel="stylesheet" href="/shared/css/site.css">
</head>
"""
MENU_TEMPLATE = """<nav>
<ul>
<li><a href="/">Home</a></li>
<li><a href="/pages/s000/d000000.html">First</a></li>
</ul>
</nav>
"""
SITE_CSS = "body{background:#fcfcfa;}\n"
HUGO_CONFIG = """baseURL = "/"
title = "Bench"
uglyURLs = true
disableKinds = ["home", "section", "taxonomy", "term", "RSS", "sitemap", "robotsTXT", "404"]
[markup.goldmark.renderer]
unsafe = true
[markup.tableOfContents]
startLevel = 2
endLevel = 4
"""
SINGLE_LAYOUT = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>{{ .Title }}</title>
<link rel="stylesheet" href="/shared/css/site.css"></head>
<body><nav><a href="/">Home</a></nav>
<aside>{{ .TableOfContents }}</aside>
<main><h1>{{ .Title }}</h1>
<p>{{ .Params.author }} · {{ .Date.Format "2 Jan 2006" }} · {{ delimit .Params.categories ", " }}</p>
{{ .Content }}
</main></body></html>
"""


def write(path, text, mode="w"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode, encoding=None if "b" in mode else "utf-8") as out:
        out.write(text)


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        print(__doc__)
        return 2
    total, out = int(args[0]), os.path.abspath(args[1])
    seed = int(args[args.index("--seed") + 1]) if "--seed" in args else 1
    with_hugo = "--no-hugo" not in args
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "..", "examples", "site", "html", "assets", "images", "sample.jpg"), "rb") as f:
        image = f.read()

    zet_root, hugo_root = os.path.join(out, "zet"), os.path.join(out, "hugo")
    write(os.path.join(zet_root, "html/shared/html/default_head.html"), HEAD_TEMPLATE)
    write(os.path.join(zet_root, "html/shared/html/default_menu.html"), MENU_TEMPLATE)
    write(os.path.join(zet_root, "html/shared/css/site.css"), SITE_CSS)
    write(os.path.join(zet_root, "html/assets/images/sample.jpg"), image, "wb")
    write(os.path.join(zet_root, "shared/css/zet/css_zet.css"), "#b_w{color:#222;}\n")
    if with_hugo:
        write(os.path.join(hugo_root, "hugo.toml"), HUGO_CONFIG)
        write(os.path.join(hugo_root, "layouts/_default/single.html"), SINGLE_LAYOUT)
        write(os.path.join(hugo_root, "static/shared/css/site.css"), SITE_CSS)
        write(os.path.join(hugo_root, "static/assets/images/sample.jpg"), image, "wb")

    rng = random.Random(seed)
    zet_bytes = md_bytes = 0
    for index in range(total):
        zet, md, folder = make_document(rng, index, total)
        zet_bytes += len(zet.encode())
        md_bytes += len(md.encode())
        write(os.path.join(zet_root, f"docs/s{folder:03d}/d{index:06d}.zet"), zet)
        if with_hugo:
            write(os.path.join(hugo_root, f"content/pages/s{folder:03d}/d{index:06d}.md"), md)
    print(f"{total} documents: {zet_bytes / total / 1024:.1f} KB of ZET and {md_bytes / total / 1024:.1f} KB of "
          f"Markdown on average")
    return 0


if __name__ == "__main__":
    sys.exit(main())
