#!/usr/bin/env python3
"""zetbuild serve in headless Chromium: an author's loop on a small site.

- a page opened from the server reloads itself when its document is saved,
  and shows the edited paragraph;
- a new document appears in the open index page;
- a document saved with an error shows the error over its open page, and
  saving it fixed clears the error and shows the fix;
- a document whose output path changes has its old page removed (from the
  disk, and the server answers 404 for it);
- a missing page shows the site's 404 page (at a phone's width and a
  desktop's, with screenshots beside SCREENSHOT); an address without
  ".html" shows the page;
- Ctrl+C ends the program with exit status 0 and its last line.

Usage: serve_site.py ZETBUILD SCREENSHOT
  ZETBUILD    the zetbuild program
  SCREENSHOT  where to save a PNG of the page with the error panel

Prints "ok <check>" or "FAIL <check> <detail>" per check; exit status 0
when no FAIL line was printed, 1 otherwise, 2 when the browser could not be
driven. Only the Python standard library is used.
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browse_site import Driver  # noqa: E402

failures = 0


def report(kind, check, detail=""):
    global failures
    if kind == "FAIL":
        failures += 1
    print(f"{kind} {check} {detail}".rstrip(), flush=True)


def check(condition, name, detail=""):
    report("ok" if condition else "FAIL", name, "" if condition else detail)
    return condition


HEAD = '<head><meta charset="utf-8"></head>\n'
MENU = '<nav><ul><li><a href="/">Home</a></li></ul></nav>\n'


def document(title, output, paragraph):
    return f'``\ntitle: {title}\noutput_path: "{output}"\n``\nHeading\n  {paragraph}\n'


def write(root, relative, text):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # Saved as many editors do: a temporary file renamed over the document.
    with open(path + ".tmp", "w", encoding="utf-8") as out:
        out.write(text)
    os.replace(path + ".tmp", path)


class Serve:
    """zetbuild serve on a free port, its output collected in a file."""

    def __init__(self, program, root):
        self.log = os.path.join(root, "serve-output.txt")
        environment = dict(os.environ, ZET_WATCH_QUIET_MS="100")
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(
                [program, f"targ_p={root}/docs", f"root_p={root}", "serve", "port=0"], stdout=log,
                stderr=subprocess.STDOUT, env=environment)
        self.port = None
        deadline = time.monotonic() + 60
        while self.port is None and time.monotonic() < deadline:
            found = re.search(r"  serving http://127\.0\.0\.1:(\d+)/ \(Ctrl\+C stops\)\n", self.output())
            if found:
                self.port = int(found.group(1))
            else:
                time.sleep(0.05)
        if self.port is None:
            self.process.kill()
            raise RuntimeError(f"serve did not start: {self.output()!r}")

    def output(self):
        with open(self.log, encoding="utf-8", errors="replace") as log:
            return log.read()

    def stop(self):
        self.process.send_signal(signal.SIGINT)
        return self.process.wait(timeout=30)


def wait_until(condition, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if condition():
                return True
        except RuntimeError:
            pass  # the page is between two loads
        time.sleep(0.1)
    return False


def set_marker(driver):
    driver.run("window.zetMarker = 1;")


def reloaded_with(driver, text):
    return driver.run("return window.zetMarker === undefined && document.readyState === 'complete' && "
                      "document.body.innerText.includes(arguments[0]);", text)


PANEL_JS = """
const panel = document.getElementById('zet-live-errors');
if (!panel || !panel.shadowRoot) return null;
return Array.from(panel.shadowRoot.querySelectorAll('li')).map(li => li.textContent);
"""


def panel(driver):
    return driver.run(PANEL_JS)


def status_of(url):
    try:
        with urllib.request.urlopen(url, timeout=10) as answer:
            return answer.status
    except urllib.error.HTTPError as error:
        return error.code


def run_checks(driver, serve, root, screenshot):
    base = f"http://127.0.0.1:{serve.port}"

    driver.open(base + "/blog/post.html")
    shown_text = driver.run("return document.body.innerText;")
    check(shown_text.find("The first paragraph.") >= 0, "page-served")
    # The site stylesheet unsets every element's look (script's hidden
    # display too): the inserted script must stay out of sight.
    check(shown_text.find("streamPath") < 0, "reload-script-hidden", shown_text[-300:])
    set_marker(driver)
    write(root, "docs/blog/post.zet", document("A post", "blog/post.html", "The edited paragraph."))
    check(wait_until(lambda: reloaded_with(driver, "The edited paragraph.")), "edited-paragraph-shown")

    driver.open(base + "/")
    set_marker(driver)
    write(root, "docs/blog/new.zet", document("A brand new post", "blog/new.html", "New."))
    check(wait_until(lambda: reloaded_with(driver, "A brand new post")), "new-document-in-index")

    driver.open(base + "/blog/post.html")
    set_marker(driver)
    write(root, "docs/blog/post.zet", document("A post", "blog/post.html", "Broken ] here."))
    shown = wait_until(lambda: panel(driver) is not None)
    if check(shown, "error-shown", serve.output()[-400:]):
        items = panel(driver)
        check(any("post.zet:6:" in item and "Unexpected" in item for item in items), "error-located", repr(items))
        driver.screenshot(screenshot)
        report("ok", "screenshot", screenshot)
    write(root, "docs/blog/post.zet", document("A post", "blog/post.html", "The fixed paragraph."))
    check(wait_until(lambda: panel(driver) is None and reloaded_with(driver, "The fixed paragraph.")),
          "error-cleared")

    write(root, "docs/blog/post.zet", document("A post", "blog/renamed.html", "Moved."))
    old_page = os.path.join(root, "html/blog/post.html")
    check(wait_until(lambda: not os.path.exists(old_page) and os.path.exists(root + "/html/blog/renamed.html")),
          "old-page-removed")
    check(status_of(base + "/blog/post.html") == 404, "old-page-not-served")
    check(status_of(base + "/blog/renamed.html") == 200, "new-page-served")

    # A missing page shows the site's 404 page, at a phone's width and a
    # desktop's; the address without ".html" shows the page.
    for name, width, height in (("desktop", 1280, 900), ("phone", 390, 844)):
        driver.session_call("POST", "/window/rect", {"width": width, "height": height})
        driver.open(base + "/blog/no-such-page")
        text = driver.run("return document.body.innerText;")
        check("Nothing lives at this address." in text and "streamPath" not in text, f"404-page-shown-{name}",
              text[-300:])
        picture = os.path.join(os.path.dirname(screenshot), f"serve_404_{name}.png")
        driver.screenshot(picture)
        report("ok", "screenshot", picture)
    driver.open(base + "/blog/renamed")
    shown = driver.run("return location.pathname + ' ' + document.title;")
    check(shown == "/blog/renamed A post", "page-without-extension-shown", shown)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, screenshot = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="zet-serve-") as root:
        write(root, "html/shared/html/default_head.html", HEAD)
        write(root, "html/shared/html/default_menu.html", MENU)
        write(root, "shared/css/zet/css_zet.css", "body{color:#111;}")
        write(root, "docs/home.zet", document("Home", "index.html", "Welcome."))
        write(root, "docs/blog/post.zet", document("A post", "blog/post.html", "The first paragraph."))
        write(root, "docs/missing.zet", document("Not found", "404.html", "Nothing lives at this address."))
        serve = Serve(program, root)
        try:
            try:
                driver = Driver(os.path.join(root, "profile"))
            except (RuntimeError, OSError) as error:
                print(f"browser: {error}")
                serve.stop()
                return 2
            try:
                run_checks(driver, serve, root, screenshot)
            except RuntimeError as error:
                report("FAIL", "browser", str(error))
            finally:
                driver.quit()
        finally:
            status = serve.stop()
            output = serve.output()
            check(status == 0, "stopped-with-status-0", str(status))
            check(output.endswith(f"  stopped: {root}/html/ holds the deploy-mode site.\n"
                                  "  All done. program terminated."), "last-line", output[-200:])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
