#!/usr/bin/env python3
"""Opens the pages of a built site in headless Chromium through chromedriver
and checks what a reader would meet: every switch opens its own panel and no
other (switches inside closed panels after opening those), and every file
and fragment a page links to under the site exists.

Usage: browse_site.py SITE_ROOT SCREENSHOT PAGE...
  SITE_ROOT   the folder given to zetbuild as root_p (pages built in local mode)
  SCREENSHOT  where to save a PNG of the first page with its panels open
  PAGE        pages to open, relative to SITE_ROOT/html

Prints one line per finding: "ok <check> <detail>", "FAIL <check> <detail>",
or "absent <url>" for an asset the site owner supplies (fonts, icon and font
stylesheets, favicon, script) that this site lacks. Exit status 0 when no
FAIL line was printed, 1 otherwise, 2 when the browser could not be driven.
Only the Python standard library is used: chromedriver speaks JSON over HTTP.
"""
import base64
import html.parser
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--window-size=1400,1000",
]
ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"

# Files every page links to that the site owner supplies; a site may lack
# them (the pages then fall back to other fonts and plain icon letters).
OWNER_SUPPLIED = (
    "shared/fonts/",
    "shared/css/fonts.css",
    "shared/css/icons.css",
    "assets/images/favicon-32x32.png",
    "shared/javascript/website/",
)

failures = 0


def report(kind, check, detail=""):
    global failures
    if kind == "FAIL":
        failures += 1
    print(f"{kind} {check} {detail}".rstrip(), flush=True)


# ---- chromedriver over HTTP ----

class Driver:
    def __init__(self, profile_dir):
        self.process = subprocess.Popen([CHROMEDRIVER, "--port=0"], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        self.port = None
        deadline = time.monotonic() + 20
        while self.port is None and time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            marker = "started successfully on port "
            if marker in line:
                self.port = int(line.split(marker)[1].strip().rstrip("."))
        options = {"binary": CHROMIUM, "args": CHROMIUM_FLAGS + ["--user-data-dir=" + profile_dir]}
        caps = {"capabilities": {"alwaysMatch": {"browserName": "chrome", "goog:chromeOptions": options}}}
        try:
            if self.port is None:
                raise RuntimeError("chromedriver did not start")
            self.session = self.call("POST", "/session", caps)["sessionId"]
        except (RuntimeError, OSError):
            self.process.kill()
            self.process.wait()
            raise

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=30) as answer:
                return json.loads(answer.read())["value"]
        except urllib.error.HTTPError as error:
            value = json.loads(error.read()).get("value", {})
            raise RuntimeError(f"{value.get('error')}: {value.get('message', '').splitlines()[0]}")

    def session_call(self, method, path, body=None):
        return self.call(method, f"/session/{self.session}{path}", body)

    def open(self, url):
        self.session_call("POST", "/url", {"url": url})

    def run(self, script, *args):
        return self.session_call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def find(self, selector):
        return self.session_call("POST", "/element", {"using": "css selector", "value": selector})[ELEMENT_KEY]

    def click(self, element):
        self.session_call("POST", f"/element/{element}/click", {})

    def screenshot(self, path):
        png = base64.b64decode(self.session_call("GET", "/screenshot"))
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        with open(path, "wb") as out:
            out.write(png)

    def quit(self):
        try:
            self.call("DELETE", f"/session/{self.session}")
        finally:
            self.process.terminate()
            self.process.wait(timeout=10)


# ---- what the page shows ----

# The toggles of the page. A switch is a checkbox whose id starts with
# "toggle-checkbox_"; its panel is the element right after it, with a class
# that holds "toggle-content_". For every panel: how it is shown; for every
# switch: its panel's index and the switches of the closed panels it sits in
# (outermost first), which must be opened before it can be clicked.
STATE_JS = """
const panels = Array.from(document.querySelectorAll('[class*="toggle-content_"]'));
const shown = el => {
  const r = el.getBoundingClientRect();
  return {id: el.id, display: getComputedStyle(el).display, width: r.width, height: r.height};
};
const switches = [];
for (const box of document.querySelectorAll('input[type="checkbox"][id^="toggle-checkbox_"]')) {
  const next = box.nextElementSibling;
  const panel = next && (next.getAttribute('class') || '').includes('toggle-content_') ? panels.indexOf(next) : -1;
  const within = [];
  for (let up = box.parentElement; up; up = up.parentElement) {
    const before = up.previousElementSibling;
    if (panels.includes(up) && before && before.matches('input[id^="toggle-checkbox_"]')) within.unshift(before.id);
  }
  switches.push({id: box.id, checked: box.checked, panel: panel, within: within});
}
return {panels: panels.map(shown), switches: switches};
"""

# Every address the page loads or links to, as the browser resolved it. The
# addresses inside stylesheets are read from the files (the browser keeps the
# rules of a file:// stylesheet from scripts).
LINKS_JS = """
const out = [];
for (const el of document.querySelectorAll('link[href]')) out.push(['link', el.href]);
for (const el of document.querySelectorAll('script[src]')) out.push(['script', el.src]);
for (const el of document.querySelectorAll('img[src]')) out.push(['img', el.src]);
for (const el of document.querySelectorAll('a[href]')) out.push(['a', el.href]);
return out;
"""


def is_shown(panel):
    return panel["display"] != "none" and panel["width"] > 0 and panel["height"] > 0


def describe(panel):
    return f"{panel['id'] or '(no id)'} {panel['display']} {panel['width']:.0f}x{panel['height']:.0f}"


def click_switch(driver, switch_id):
    driver.click(driver.find("#" + switch_id))


def check_switch(driver, page, switch):
    """Clicks one switch: its panel must go from hidden to shown and back,
    and no other panel may change."""
    name = f"{page}#{switch['id']}"
    before = driver.run(STATE_JS)
    own = switch["panel"]
    if switch["checked"] or is_shown(before["panels"][own]):
        report("FAIL", "switch-closed-at-start", f"{name}: {describe(before['panels'][own])}")
        return
    click_switch(driver, switch["id"])
    after = driver.run(STATE_JS)
    opened = after["panels"][own]
    if not is_shown(opened):
        report("FAIL", "switch-opens", f"{name}: {describe(opened)}")
        return
    report("ok", "switch-opens", f"{name} -> {describe(opened)}")
    others = [describe(after["panels"][i]) for i in range(len(after["panels"]))
              if i != own and is_shown(after["panels"][i]) != is_shown(before["panels"][i])]
    if others:
        report("FAIL", "switch-opens-others", f"{name}: also {', '.join(others)}")
    click_switch(driver, switch["id"])
    closed = driver.run(STATE_JS)["panels"][own]
    if is_shown(closed):
        report("FAIL", "switch-closes", f"{name}: {describe(closed)}")


def check_switches(driver, page):
    """Every switch of the page, those inside closed panels after opening
    those panels. Gives the switch ids."""
    switches = driver.run(STATE_JS)["switches"]
    for switch in switches:
        if switch["panel"] < 0:
            report("ok", "switch-without-panel", f"{page}#{switch['id']}")
            continue
        try:
            for outer in switch["within"]:
                click_switch(driver, outer)
            check_switch(driver, page, switch)
            for outer in reversed(switch["within"]):
                click_switch(driver, outer)
        except RuntimeError as error:
            report("FAIL", "switch-click", f"{page}#{switch['id']}: {error}")
            driver.open(driver.session_call("GET", "/url"))
    return [switch["id"] for switch in switches]


class IdCollector(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids = set()

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name == "id" and value is not None:
                self.ids.add(value)


id_cache = {}


def ids_of(path):
    if path not in id_cache:
        collector = IdCollector()
        with open(path, encoding="utf-8", errors="replace") as source:
            collector.feed(source.read())
        id_cache[path] = collector.ids
    return id_cache[path]


CSS_URL = re.compile(r"""url\(\s*(['"]?)([^'")]*)\1\s*\)""")


def stylesheet_addresses(sheet_url):
    """The url(...) addresses of a stylesheet file, resolved against it."""
    path = urllib.parse.unquote(urllib.parse.urlsplit(sheet_url).path)
    if not os.path.isfile(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as sheet:
        return [urllib.parse.urljoin(sheet_url, m.group(2)) for m in CSS_URL.finditer(sheet.read())]


def check_links(driver, page, site_root):
    """Every address under the site must name an existing file; a fragment
    must name an element of its page. Remote addresses are not followed."""
    web_root = os.path.join(site_root, "html")
    seen = set()
    links = driver.run(LINKS_JS)
    for kind, url in list(links):
        if kind == "link" and url.startswith("file://") and url.endswith(".css"):
            links += [["css", address] for address in stylesheet_addresses(url)]
    for kind, url in links:
        if (kind, url) in seen:
            continue
        seen.add((kind, url))
        parts = urllib.parse.urlsplit(url)
        if parts.scheme in ("http", "https", "mailto"):
            continue
        if parts.scheme != "file":
            report("FAIL", "link-scheme", f"{page}: {kind} {url}")
            continue
        path = urllib.parse.unquote(parts.path)
        relative = os.path.relpath(path, web_root)
        if relative.startswith(".."):
            report("FAIL", "link-outside-site", f"{page}: {kind} {url}")
            continue
        if not os.path.isfile(path):
            if kind in ("link", "script") and relative.startswith(OWNER_SUPPLIED):
                report("absent", kind, relative)
            elif kind == "css":
                # Stylesheets are the site owner's text: what they name is
                # listed, not held against the pages.
                report("absent", kind, relative)
            else:
                report("FAIL", "link-target-missing", f"{page}: {kind} {relative}")
            continue
        if parts.fragment and path.endswith(".html") and parts.fragment not in ids_of(path):
            report("FAIL", "link-fragment-missing", f"{page}: {kind} {relative}#{parts.fragment}")
            continue
        report("ok", "link", f"{page}: {kind} {relative}" + (f"#{parts.fragment}" if parts.fragment else ""))


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    site_root, screenshot, pages = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3:]
    with tempfile.TemporaryDirectory(prefix="zet-browser-") as profile:
        try:
            driver = Driver(profile)
        except (RuntimeError, OSError) as error:
            print(f"browser: {error}")
            return 2
        try:
            for index, page in enumerate(pages):
                path = os.path.join(site_root, "html", page)
                driver.open("file://" + urllib.parse.quote(path))
                title = driver.run("return document.title;")
                report("ok", "page", f"{page} title={title!r}")
                check_links(driver, page, site_root)
                switch_ids = check_switches(driver, page)
                report("ok", "switches", f"{page}: {' '.join(switch_ids) or '(none)'}")
                if index == 0:
                    # The picture shows the page with its table of contents
                    # and document panel open.
                    for wanted in ("toggle-checkbox_toc", "toggle-checkbox_contexd"):
                        if wanted in switch_ids:
                            driver.click(driver.find("#" + wanted))
                    driver.screenshot(screenshot)
                    report("ok", "screenshot", screenshot)
        except RuntimeError as error:
            report("FAIL", "browser", str(error))
        finally:
            driver.quit()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
