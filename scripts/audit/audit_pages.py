#!/usr/bin/env python3
"""Audits the pages a reader meets: the bundled example site and a site made
by new_site, both built with zetbuild in deploy mode with the options given,
served over HTTP on 127.0.0.1 and opened in Debian's Chromium.

- Lighthouse (mobile and desktop presets) on the index page, a note and a
  raw view of each site: accessibility, best practices and SEO scores, and
  the median performance score of RUNS runs.
- axe-core in the page at a phone's and a desktop's size: its violations.
- The Nu HTML Checker on every page of both sites: errors and warnings.

Usage: audit_pages.py ZETBUILD OUT_DIR [--runs N] [--lighthouse-only | --no-lighthouse] [-- ZETBUILD_OPTION ...]
Writes OUT_DIR/audit.json and the Lighthouse reports; prints one table.
Exit status 0 when every target is met (accessibility, best practices and
SEO 100, performance at least 95, no axe violation, no checker error), 1
otherwise, 2 when a tool could not run.
"""
import functools
import glob
import http.server
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "browser"))
from browse_site import Driver  # noqa: E402

MODULES = os.path.join(HERE, "node_modules")
LIGHTHOUSE = os.path.join(MODULES, "lighthouse", "cli", "index.js")
AXE = os.path.join(MODULES, "axe-core", "axe.min.js")
VNU = os.path.join(MODULES, "vnu-jar", "build", "dist", "vnu.jar")
CHROMIUM = "/usr/bin/chromium"
CHROME_FLAGS = ("--headless=new --no-sandbox --disable-gpu --disable-quic --no-first-run "
                "--disable-background-networking --disable-component-update --disable-sync")
CATEGORIES = ("performance", "accessibility", "best-practices", "seo")
VIEWPORTS = ((390, 844, True), (1366, 900, False))


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def build_site(zetbuild, root, address, options):
    command = [zetbuild, f"targ_p={root}/docs", f"root_p={root}", "deploy", f"site_url={address}"] + options
    built = subprocess.run(command, capture_output=True, text=True)
    if built.returncode != 0:
        print(built.stdout + built.stderr)
        raise RuntimeError(f"zetbuild failed on {root}")


def lighthouse(url, preset, report_path):
    command = ["node", LIGHTHOUSE, url, "--quiet", "--output=json", f"--output-path={report_path}",
               f"--chrome-flags={CHROME_FLAGS}", "--only-categories=" + ",".join(CATEGORIES)]
    if preset == "desktop":
        command.append("--preset=desktop")
    environment = dict(os.environ, CHROME_PATH=CHROMIUM)
    done = subprocess.run(command, capture_output=True, text=True, env=environment, timeout=300)
    if done.returncode != 0 or not os.path.exists(report_path):
        raise RuntimeError(f"lighthouse failed on {url}: {done.stderr[-400:]}")
    with open(report_path) as report:
        data = json.load(report)
    scores = {name: round(100 * (data["categories"][name]["score"] or 0)) for name in CATEGORIES}
    failed = [audit["id"] for audit in data["audits"].values()
              if audit.get("score") is not None and audit["score"] < 1 and audit.get("scoreDisplayMode") == "binary"]
    return scores, failed


AXE_RUN = """
const done = arguments[arguments.length - 1];
axe.run(document, {resultTypes: ['violations']}).then(
  result => done(result.violations.map(v => ({id: v.id, impact: v.impact, help: v.help,
                                             targets: v.nodes.slice(0, 3).map(n => n.target.join(' '))}))),
  error => done([{id: 'axe-error', impact: 'critical', help: String(error), targets: []}]));
"""


def axe_violations(driver, url):
    with open(AXE) as source:
        axe_source = source.read()
    found = []
    for width, height, mobile in VIEWPORTS:
        driver.session_call("POST", "/goog/cdp/execute", {
            "cmd": "Emulation.setDeviceMetricsOverride",
            "params": {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile}})
        driver.open(url)
        driver.run(axe_source)
        for violation in driver.session_call("POST", "/execute/async", {"script": AXE_RUN, "args": []}):
            found.append(dict(violation, width=width))
    return found


def nu_checker(files):
    done = subprocess.run(["java", "-jar", VNU, "--format", "json", "--exit-zero-always"] + files,
                          capture_output=True, text=True)
    messages = json.loads(done.stderr or "{}").get("messages", [])
    errors = [m for m in messages if m.get("type") == "error" or m.get("subType") == "fatal"]
    warnings = [m for m in messages if m.get("type") == "info" and m.get("subType") == "warning"]
    return errors, warnings


def page_name(site, page):
    return f"{site}:{page}"


def main():
    arguments = sys.argv[1:]
    options = []
    if "--" in arguments:
        at = arguments.index("--")
        arguments, options = arguments[:at], arguments[at + 1:]
    runs, with_lighthouse, with_rest = 3, True, True
    if "--runs" in arguments:
        at = arguments.index("--runs")
        runs = int(arguments[at + 1])
        del arguments[at:at + 2]
    if "--lighthouse-only" in arguments:
        arguments.remove("--lighthouse-only")
        with_rest = False
    if "--no-lighthouse" in arguments:
        arguments.remove("--no-lighthouse")
        with_lighthouse = False
    if len(arguments) != 2:
        print(__doc__)
        return 2
    zetbuild, out = os.path.abspath(arguments[0]), os.path.abspath(arguments[1])
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="zet-audit-")
    servers = []
    results = {"options": options, "lighthouse": {}, "axe": {}, "nu": {}}
    misses = []
    try:
        sites = {"example": (os.path.join(work, "example"), ["index.html", "notes/zet-tour.html", "notes/raw_zet-tour.html"]),
                 "new_site": (os.path.join(work, "new_site"), ["index.html", "notes/first-note.html",
                                                              "notes/raw_first-note.html"])}
        shutil.copytree(os.path.join(REPO, "examples", "site"), sites["example"][0])
        made = subprocess.run([zetbuild, "new_site=" + sites["new_site"][0]], capture_output=True, text=True)
        if made.returncode != 0:
            raise RuntimeError("new_site failed: " + made.stdout)
        addresses = {}
        for name, (root, _) in sites.items():
            server = serve(os.path.join(root, "html"))
            servers.append(server)
            addresses[name] = f"http://127.0.0.1:{server.server_address[1]}/"
            build_site(zetbuild, root, addresses[name], options)

        if with_lighthouse:
            for name, (root, pages) in sites.items():
                for page in pages:
                    for preset in ("mobile", "desktop"):
                        runs_scores = []
                        failed_audits = set()
                        for run in range(runs):
                            report = os.path.join(out, f"lighthouse-{name}-{page.replace('/', '_')}-{preset}-{run}.json")
                            scores, failed = lighthouse(addresses[name] + page, preset, report)
                            runs_scores.append(scores)
                            failed_audits.update(failed)
                        row = {category: min(s[category] for s in runs_scores) for category in CATEGORIES}
                        row["performance"] = statistics.median(s["performance"] for s in runs_scores)
                        row["failed_audits"] = sorted(failed_audits)
                        results["lighthouse"][f"{page_name(name, page)} {preset}"] = row
                        if (row["accessibility"] < 100 or row["best-practices"] < 100 or row["seo"] < 100
                                or row["performance"] < 95):
                            misses.append(f"lighthouse {page_name(name, page)} {preset}")

        if with_rest:
            profile = tempfile.mkdtemp(prefix="zet-audit-browser-")
            driver = Driver(profile)
            try:
                for name, (root, pages) in sites.items():
                    for page in pages:
                        violations = axe_violations(driver, addresses[name] + page)
                        results["axe"][page_name(name, page)] = violations
                        if violations:
                            misses.append(f"axe {page_name(name, page)}")
            finally:
                driver.quit()
                shutil.rmtree(profile, ignore_errors=True)
            for name, (root, _) in sites.items():
                # Every page; the templates under shared/ are pieces of pages.
                files = sorted(path for path in glob.glob(os.path.join(root, "html", "**", "*.html"), recursive=True)
                               if "/html/shared/" not in path)
                errors, warnings = nu_checker(files)
                html_root = os.path.join(root, "html") + "/"
                shorten = lambda m: dict(m, url=m.get("url", "").replace("file:" + html_root, ""))
                results["nu"][name] = {"pages": len(files), "errors": [shorten(m) for m in errors],
                                       "warnings": [shorten(m) for m in warnings]}
                if errors:
                    misses.append(f"nu {name}")
    except (RuntimeError, OSError, subprocess.TimeoutExpired) as error:
        print(f"audit: {error}")
        return 2
    finally:
        for server in servers:
            server.shutdown()
        shutil.rmtree(work, ignore_errors=True)

    with open(os.path.join(out, "audit.json"), "w") as summary:
        json.dump(results, summary, indent=1)
    if results["lighthouse"]:
        print(f"{'page':58} {'perf':>5} {'a11y':>5} {'bp':>5} {'seo':>5}  failed audits")
        for key, row in results["lighthouse"].items():
            print(f"{key:58} {row['performance']:>5} {row['accessibility']:>5} {row['best-practices']:>5} "
                  f"{row['seo']:>5}  {' '.join(row['failed_audits'])}")
    for key, violations in results["axe"].items():
        print(f"axe {key}: {len(violations)} violations" +
              "".join(f"\n  {v['id']} ({v['impact']}, {v['width']} px): {v['help']} {v['targets']}" for v in violations))
    for name, found in results["nu"].items():
        print(f"nu {name}: {found['pages']} pages, {len(found['errors'])} errors, {len(found['warnings'])} warnings")
        for message in found["errors"] + found["warnings"]:
            print(f"  {message.get('type')}/{message.get('subType', '')} {message.get('url')}:{message.get('lastLine')}: "
                  f"{message.get('message')}")
    print("audit: " + ("all targets met" if not misses else "missed: " + ", ".join(misses)))
    return 0 if not misses else 1


if __name__ == "__main__":
    sys.exit(main())
