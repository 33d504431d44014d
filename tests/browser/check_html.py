#!/usr/bin/env python3
"""Checks that HTML files are well formed: every closing tag closes the
element that is open, no element is left open at the end except those whose
closing tag HTML lets one leave out, the browser would build the tree as
written (no block inside a paragraph, nothing stray in a table, no link in a
link), and, with --ids, that no id is given twice.

Usage: check_html.py [--ids] PATH...   (files, or folders searched for *.html)
Prints one line per fault, "file:line:column: message", and a summary line.
Exit status 0 when every file is well formed, 1 otherwise.
"""
import html.parser
import os
import sys

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "keygen", "link", "meta", "param",
        "source", "track", "wbr", "!doctype"}
# Elements whose closing tag may be left out at the end of a document.
OPTIONAL_CLOSE = {"html", "head", "body", "p", "li", "dt", "dd", "option", "optgroup", "tr", "td", "th",
                  "thead", "tbody", "tfoot", "colgroup", "caption", "rt", "rp"}


# Start tags before which a browser closes an open <p> (the page would then
# not have the tree that was written).
CLOSES_P = {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl",
            "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "main", "menu", "nav", "ol", "p",
            "search", "section", "summary", "ul", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "listing", "form",
            "plaintext", "table", "hr", "xmp", "li", "dd", "dt"}
# Elements that bound the search for an open <p>.
BUTTON_SCOPE = {"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template", "button"}
# Inside these, a browser moves any other element out of the table.
TABLE_PARTS = {"table": {"caption", "colgroup", "col", "thead", "tbody", "tfoot", "tr", "script", "style",
                         "template", "input"},
               "thead": {"tr", "script", "style", "template"},
               "tbody": {"tr", "script", "style", "template"},
               "tfoot": {"tr", "script", "style", "template"},
               "tr": {"td", "th", "script", "style", "template"}}


class BalanceChecker(html.parser.HTMLParser):
    def __init__(self, check_ids):
        super().__init__(convert_charrefs=True)
        self.check_ids = check_ids
        self.open = []  # (tag, line, column)
        self.faults = []
        self.ids = {}  # id -> "line:column" of its first element

    def fault(self, message):
        line, column = self.getpos()
        self.faults.append((line, column + 1, message))

    def check_placement(self, tag):
        for open_tag, line, column in reversed(self.open):
            if open_tag == "p" and tag in CLOSES_P:
                self.fault(f"<{tag}> inside <p> from {line}:{column + 1}: the browser closes the p before it")
                break
            if open_tag in BUTTON_SCOPE:
                break
        if self.open and self.open[-1][0] in TABLE_PARTS and tag not in TABLE_PARTS[self.open[-1][0]]:
            self.fault(f"<{tag}> directly inside <{self.open[-1][0]}>: the browser moves it out of the table")
        if tag == "a" and any(open_tag == "a" for open_tag, _, _ in self.open):
            self.fault("<a> inside <a>: the browser closes the outer link")

    def check_id(self, attrs):
        if not self.check_ids:
            return
        for name, value in attrs:
            if name != "id" or value is None:
                continue
            line, column = self.getpos()
            if value in self.ids:
                self.fault(f'id "{value}" given twice (first at {self.ids[value]})')
            else:
                self.ids[value] = f"{line}:{column + 1}"

    def handle_starttag(self, tag, attrs):
        self.check_placement(tag)
        self.check_id(attrs)
        if tag not in VOID:
            self.open.append((tag, *self.getpos()))

    def handle_startendtag(self, tag, attrs):
        self.check_placement(tag)
        self.check_id(attrs)
        if tag not in VOID:
            self.fault(f"<{tag}/> is not a void element: the closing slash is ignored and it stays open")
            self.open.append((tag, *self.getpos()))

    def handle_data(self, data):
        if data.strip() and self.open and self.open[-1][0] in TABLE_PARTS:
            self.fault(f"text directly inside <{self.open[-1][0]}>: the browser moves it out of the table")

    def handle_endtag(self, tag):
        if tag in VOID:
            self.fault(f"</{tag}> closes a void element")
        elif not self.open:
            self.fault(f"</{tag}> with no open element")
        elif self.open[-1][0] != tag:
            open_tag, line, column = self.open[-1]
            self.fault(f"</{tag}> while <{open_tag}> from {line}:{column + 1} is open")
            # Go on as a browser would: close up to the matching element,
            # or drop the stray closing tag.
            for depth in range(len(self.open) - 1, -1, -1):
                if self.open[depth][0] == tag:
                    del self.open[depth:]
                    break
        else:
            self.open.pop()

    def finish(self):
        self.close()
        for tag, line, column in self.open:
            if tag not in OPTIONAL_CLOSE:
                self.faults.append((line, column + 1, f"<{tag}> is never closed"))


def check_file(path, check_ids):
    checker = BalanceChecker(check_ids)
    with open(path, encoding="utf-8", errors="replace") as source:
        checker.feed(source.read())
    checker.finish()
    return checker.faults


def html_files(paths):
    for path in paths:
        if os.path.isdir(path):
            for folder, _, names in sorted(os.walk(path)):
                for name in sorted(names):
                    if name.endswith(".html"):
                        yield os.path.join(folder, name)
        else:
            yield path


def main():
    paths = [a for a in sys.argv[1:] if a != "--ids"]
    if not paths:
        print(__doc__)
        return 2
    checked = faulty = 0
    for path in html_files(paths):
        checked += 1
        faults = check_file(path, "--ids" in sys.argv[1:])
        if faults:
            faulty += 1
        for line, column, message in faults:
            print(f"{path}:{line}:{column}: {message}")
    print(f"{checked} files checked, {faulty} not well formed")
    return 1 if faulty or not checked else 0


if __name__ == "__main__":
    sys.exit(main())
