#!/usr/bin/env python3
"""Pages from the preview server in headless Chromium: the live-reload
script reloads the open page when a rebuild names it (a folder address
counting as its index.html, an address without an extension as the page
with ".html") and not otherwise, shows a rebuild's errors over
the page as text until a clean rebuild, and reloads the page once the
server is back after a restart.

Usage: live_reload.py SERVER SCREENSHOT
  SERVER      the live_reload_server program (tests/browser), which plays
              the rebuild loop on command
  SCREENSHOT  where to save a PNG of a page with the error panel

Prints "ok <check>" or "FAIL <check> <detail>" per check; exit status 0
when no FAIL line was printed, 1 otherwise, 2 when the browser could not be
driven. Only the Python standard library is used.
"""
import os
import subprocess
import sys
import tempfile
import time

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


PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{title}</title>
<style>body {{ font: 18px/1.5 serif; margin: 2rem 3rem; background: #fbfaf7; }} h1 {{ color: #335; }}</style>
</head><body><h1>{title}</h1>
<p>A paragraph of the page {title}, as the site generator wrote it.</p>
<p>Another paragraph, so that the error panel has something to cover.</p>
</body></html>
"""

SITE = {
    "index.html": "Home",
    "blog/index.html": "Blog",
    "blog/other.html": "Other post",
}


class Server:
    """The live_reload_server program: commands in, one "ok" line out."""

    def __init__(self, program, root):
        self.process = subprocess.Popen([program, root], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("port "):
            raise RuntimeError(f"the server did not start: {line!r}")
        self.port = int(line.split()[1])

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if not answer.startswith("ok"):
            raise RuntimeError(f"{command!r} answered {answer!r}")
        return answer

    def quit(self):
        try:
            self.send("quit")
        finally:
            self.process.wait(timeout=20)


def wait_until(condition, seconds=20):
    """Polls until condition() is true; False when it never was."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if condition():
                return True
        except RuntimeError:
            pass  # the page is between two loads
        time.sleep(0.1)
    return False


# The marker lives in the page's window: a reload drops it.
def set_marker(driver):
    driver.run("window.zetMarker = 1;")


def has_marker(driver):
    return driver.run("return window.zetMarker === 1 && document.readyState === 'complete';")


def reloaded(driver):
    return driver.run("return window.zetMarker === undefined && document.readyState === 'complete';")


PANEL_JS = """
const panel = document.getElementById('zet-live-errors');
if (!panel || !panel.shadowRoot) return null;
const root = panel.shadowRoot;
const box = root.querySelector('section').getBoundingClientRect();
return {
  title: root.querySelector('h2').textContent,
  items: Array.from(root.querySelectorAll('li')).map(li => li.textContent),
  locations: Array.from(root.querySelectorAll('li > b')).map(b => b.textContent),
  elements: root.querySelectorAll('li *').length,
  covers: box.width >= window.innerWidth - 1 && box.height >= window.innerHeight - 1,
};
"""


def panel(driver):
    return driver.run(PANEL_JS)


def run_checks(driver, server, screenshot):
    base = f"http://127.0.0.1:{server.port}"
    driver.open(base + "/blog/")
    check(driver.run("return document.title;") == "Blog", "page-served", driver.run("return document.title;"))
    check(server.send("streams 1") == "ok streams 1", "stream-opened")
    set_marker(driver)

    # A rebuild of another page: no reload. The errors event after it shows
    # that the page has had the first event by then (events come in order).
    server.send("rebuilt blog/other.html")
    errors = ["docs/blog/index.zet:3:7: unclosed code span <b>not markup</b>",
              "docs/blog/other.zet:12:1: unknown metadata key & more"]
    server.send("failed " + "\t".join(errors))
    shown = wait_until(lambda: panel(driver) is not None)
    check(shown, "errors-shown")
    check(has_marker(driver), "no-reload-for-another-page")
    if shown:
        found = panel(driver)
        check(found["title"] == "The rebuild reported 2 errors", "errors-title", found["title"])
        # Each line: its location in bold, a space, the message as text.
        check(found["items"] == [e.replace(": ", " ", 1) for e in errors], "errors-as-text", repr(found["items"]))
        check(found["locations"] == ["docs/blog/index.zet:3:7", "docs/blog/other.zet:12:1"], "errors-locations",
              repr(found["locations"]))
        check(found["elements"] == len(errors), "errors-not-markup", f"{found['elements']} elements")
        check(found["covers"], "errors-cover-the-page")
        driver.screenshot(screenshot)
        report("ok", "screenshot", screenshot)

    # A clean rebuild closes the panel, without a reload.
    server.send("rebuilt")
    check(wait_until(lambda: panel(driver) is None), "errors-cleared")
    check(has_marker(driver), "no-reload-when-clean")

    # A rebuild of this page, named as its file: the folder address reloads.
    server.send("rebuilt blog/index.html")
    check(wait_until(lambda: reloaded(driver)), "reload-for-this-page")

    # A page opened at its address without ".html" reloads when its file is
    # rebuilt.
    driver.open(base + "/blog/other")
    check(driver.run("return document.title;") == "Other post", "page-without-extension-served",
          driver.run("return document.title;"))
    set_marker(driver)
    server.send("rebuilt blog/other.html")
    check(wait_until(lambda: reloaded(driver)), "reload-for-page-without-extension")
    driver.open(base + "/blog/")

    # After the reload the page connects again; errors kept by the server
    # reach it even if it connected after they were sent.
    server.send("failed docs/a.zet:1:1: after the reload")
    check(wait_until(lambda: panel(driver) is not None), "errors-after-reload")
    set_marker(driver)
    server.send("everything")
    check(wait_until(lambda: reloaded(driver)), "reload-for-every-page")
    check(panel(driver) is None, "no-kept-errors-after-a-clean-rebuild")

    # The server goes away and comes back: the page connects again and
    # reloads, since the site may have changed meanwhile.
    driver.open(base + "/blog/other.html")
    check(server.send("streams 1").startswith("ok streams"), "stream-opened-again")
    server.send("failed docs/b.zet:2:2: before the restart")
    check(wait_until(lambda: panel(driver) is not None), "stream-connected")
    set_marker(driver)
    server.send("restart")
    check(wait_until(lambda: reloaded(driver)), "reload-after-restart")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, screenshot = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="zet-live-") as work:
        root = os.path.join(work, "html")
        for path, title in SITE.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as page:
                page.write(PAGE.format(title=title))
        server = Server(program, root)
        try:
            try:
                driver = Driver(os.path.join(work, "profile"))
            except (RuntimeError, OSError) as error:
                print(f"browser: {error}")
                return 2
            try:
                run_checks(driver, server, screenshot)
            except RuntimeError as error:
                report("FAIL", "browser", str(error))
            finally:
                driver.quit()
        finally:
            server.quit()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
