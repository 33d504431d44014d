#!/usr/bin/env python3
"""Whole-site benchmark: zetbuild against Hugo on the same generated content,
and against copying zetbuild's own output tree, all measured in one run.

Usage: run_bench.py --zetbuild PATH [--work DIR] [--sizes 1000,10000]
                    [--runs 3] [--huge 100000] [--checks 1000] [--seed 1]

For each size, a site is generated (gen_site.py, kept in the work folder and
reused while size, seed and generator stay the same), then these commands
run in turn, once per round, so that all of them meet the same machine load:
  zetbuild  targ_p=<docs> root_p=<site>   a fresh build (its pages removed
                                          first), then a rebuild over the
                                          tree it left (nothing changed)
  hugo --quiet                            the same two: public/ removed
                                          first, then over it
  cp -r <zetbuild's html folder> <copy>   the write floor: a fresh copy,
                                          then a copy over it (cp -rT)
  zetbuild  ... highlight                   a fresh build that highlights the
                                          code fences naming a language, as
                                          Hugo does with its default settings
Every command runs under /usr/bin/time -v: wall time, CPU time and
"Maximum resident set size". Medians over the rounds are reported, per page
(per published document), and as ratios with the targets, for the fresh
build and for the rebuild:
  Hugo wall time / zetbuild wall time         at least 6
  zetbuild wall time / cp -r wall time        at most 1.5
and for the fresh build with highlight:
  Hugo wall time / zetbuild highlight wall time        at least 6
  zetbuild highlight / zetbuild wall time              at most 1.25
With --huge N, a site of N documents (ZET only) is built fresh and rebuilt
once each and checked to finish: exit status, summary line and page count.
Its time per page is compared with the largest size above (at most 1.3
times it) and its peak memory with the cap (at most 256 MB), and its fresh
build with a fresh cp -r of its own output (the write floor at that size;
every run there begins after a sync). The run's
memory is watched: past --memory-cap (default 80% of the memory available at
the start) it is stopped and reported as failed rather than let the machine
run out of memory.
With link checks: the largest size is built once more with file_p_check (a
first look at each document, its header alone where nothing after it adds
to what it writes, then its pages; nothing is kept), and with --checks N a
site of N documents is built with check_urls, whose pages wait until the broken
links are known (each document is parsed again for them, nothing is kept):
its remote links are pointed at a closed port on this machine (nothing
leaves it) and the consent request at a local server. What waiting costs is
its peak memory over a plain build of the same site, per document and for
--huge documents.
"""
import argparse
import hashlib
import http.server
import os
import re
import shutil
import statistics
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
TIME = "/usr/bin/time"
SPEED_TARGET, COPY_TARGET, GROWTH_TARGET, MEMORY_TARGET_MB = 6.0, 1.5, 1.3, 256
HIGHLIGHT_TARGET = 1.25


class Run:
    def __init__(self, wall, cpu, peak_kb, status, output):
        self.wall, self.cpu, self.peak_kb, self.status, self.output = wall, cpu, peak_kb, status, output


def children_of(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def timed(command, cwd=None, memory_cap_kb=0, env=None):
    """Runs command under /usr/bin/time -v. With a memory cap, the command is
    killed once its resident size passes the cap (status then -9)."""
    report = os.path.join(args.work, "time.txt")
    process = subprocess.Popen([TIME, "-v", "-o", report] + command, cwd=cwd, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, env=env)
    stopped = threading.Event()
    capped = []

    def watch():
        while not stopped.wait(0.5):
            for child in children_of(process.pid):
                if rss_kb(child) > memory_cap_kb:
                    capped.append(rss_kb(child))
                    os.kill(child, 9)

    watcher = threading.Thread(target=watch, daemon=True) if memory_cap_kb else None
    if watcher:
        watcher.start()
    output = process.stdout.read().decode("utf-8", "replace")
    process.wait()
    stopped.set()
    with open(report) as f:
        text = f.read()

    def field(name):
        match = re.search(r"^\s*" + re.escape(name) + r": (.*)$", text, re.M)
        return match.group(1).strip() if match else ""

    wall = 0.0
    for part in field("Elapsed (wall clock) time (h:mm:ss or m:ss)").split(":"):
        wall = wall * 60 + float(part)
    cpu = float(field("User time (seconds)") or 0) + float(field("System time (seconds)") or 0)
    peak = int(field("Maximum resident set size (kbytes)") or 0)
    status = int(field("Exit status") or 0) if not capped else -9
    if capped:
        output += f"\nstopped: resident size passed the cap ({capped[0] // 1024} MB)\n"
    return Run(wall, cpu, peak, status, output)


def generate(size, folder, hugo=True):
    stamp = os.path.join(folder, "generated.txt")
    with open(os.path.join(HERE, "gen_site.py"), "rb") as generator:
        version = hashlib.sha1(generator.read()).hexdigest()[:12]
    want = f"{size} {args.seed} {'hugo' if hugo else 'zet'} {version}\n"
    if os.path.exists(stamp) and open(stamp).read() == want:
        return
    shutil.rmtree(folder, ignore_errors=True)
    command = [sys.executable, os.path.join(HERE, "gen_site.py"), str(size), folder, "--seed", str(args.seed)]
    if not hugo:
        command.append("--no-hugo")
    print(subprocess.run(command, check=True, capture_output=True, text=True).stdout.strip(), flush=True)
    with open(stamp, "w") as f:
        f.write(want)


def zetbuild_run(site, fresh, options=(), memory_cap_kb=0, env=None):
    """A fresh build removes the pages first; a rebuild runs over the tree
    the last run left."""
    if fresh:
        shutil.rmtree(os.path.join(site, "html", "pages"), ignore_errors=True)
    run = timed([args.zetbuild, f"targ_p={site}/docs", f"root_p={site}", *options], memory_cap_kb=memory_cap_kb,
                env=env)
    produced = re.search(r"HTML \(production\)\s+(\d+) HTML files produced", run.output)
    run.pages = int(produced.group(1)) if produced else 0
    run.problems = len(re.findall(r"^(?:warning|error|fatal error): ", run.output, re.M))
    run.finished = run.status == 0 and "All done. program terminated." in run.output
    return run


def hugo_run(site, fresh):
    if fresh:
        shutil.rmtree(os.path.join(site, "public"), ignore_errors=True)
    run = timed(["hugo", "--quiet"], cwd=site)
    run.pages = sum(len([n for n in names if n.endswith(".html")])
                    for _, _, names in os.walk(os.path.join(site, "public", "pages")))
    return run


def copy_run(tree, copy, fresh):
    if fresh:
        shutil.rmtree(copy, ignore_errors=True)
        return timed(["cp", "-r", tree, copy])
    return timed(["cp", "-rT", tree, copy])


def tree_size(folder):
    files = total = 0
    for root, _, names in os.walk(folder):
        for name in names:
            files += 1
            total += os.path.getsize(os.path.join(root, name))
    return files, total


def median(runs, key):
    return statistics.median(getattr(r, key) for r in runs)


def verdict(ok):
    return "met" if ok else "MISSED"


def require_finished(runs, what):
    for run in runs:
        if not run.finished:
            sys.exit(f"zetbuild failed on {what}:\n{run.output[-2000:]}")


def report_case(name, pages, zet, hugo, cp):
    """The table and the two ratios of one case (fresh build or rebuild);
    returns zetbuild's median wall time per page."""
    z_wall, h_wall, c_wall = median(zet, "wall"), median(hugo, "wall"), median(cp, "wall")
    z_cpu, h_cpu, c_cpu = median(zet, "cpu"), median(hugo, "cpu"), median(cp, "cpu")
    speed, copying = h_wall / z_wall, z_wall / c_wall
    print(f"  {name}")
    print(f"    {'':10} {'wall s':>8} {'ms/page':>8} {'cpu s':>8} {'cpu ms/page':>12} {'peak MB':>8}")
    for label, runs, wall, cpu in (("zetbuild", zet, z_wall, z_cpu), ("hugo", hugo, h_wall, h_cpu),
                                   ("cp -r", cp, c_wall, c_cpu)):
        peak = max(r.peak_kb for r in runs)
        print(f"    {label:10} {wall:8.2f} {1000 * wall / pages:8.3f} {cpu:8.2f} {1000 * cpu / pages:12.3f}"
              f" {peak / 1024:8.0f}")
    print(f"    hugo / zetbuild wall time     {speed:6.2f}  (target >= {SPEED_TARGET:g}: "
          f"{verdict(speed >= SPEED_TARGET)}); cpu time {h_cpu / z_cpu:.2f}")
    print(f"    zetbuild / cp -r wall time    {copying:6.2f}  (target <= {COPY_TARGET:g}: "
          f"{verdict(copying <= COPY_TARGET)}); cpu time {z_cpu / max(c_cpu, 0.01):.2f}", flush=True)
    return z_wall / pages


def report_highlight(pages, zet, highlighted, hugo):
    """The fresh build with highlight against Hugo, which highlights the
    same fences, and against the build without it."""
    z_wall, l_wall, h_wall = median(zet, "wall"), median(highlighted, "wall"), median(hugo, "wall")
    z_cpu, l_cpu = median(zet, "cpu"), median(highlighted, "cpu")
    speed, cost = h_wall / l_wall, l_wall / z_wall
    peak = max(r.peak_kb for r in highlighted)
    print("  fresh build with highlight (code fences naming a language highlighted, as Hugo does)")
    print(f"    {'zetbuild':10} {l_wall:8.2f} {1000 * l_wall / pages:8.3f} {l_cpu:8.2f} {1000 * l_cpu / pages:12.3f}"
          f" {peak / 1024:8.0f}")
    print(f"    hugo / zetbuild highlight wall time      {speed:6.2f}  (target >= {SPEED_TARGET:g}: "
          f"{verdict(speed >= SPEED_TARGET)})")
    print(f"    zetbuild highlight / zetbuild wall time  {cost:6.2f}  (target <= {HIGHLIGHT_TARGET:g}: "
          f"{verdict(cost <= HIGHLIGHT_TARGET)}); cpu time {l_cpu / z_cpu:.2f}", flush=True)


def bench_size(size):
    """Returns zetbuild's wall time per page: fresh build, rebuild."""
    folder = os.path.join(args.work, f"site{size}")
    generate(size, folder)
    zet_site, hugo_site = os.path.join(folder, "zet"), os.path.join(folder, "hugo")
    copy = os.path.join(folder, "copy")
    runs = {key: [] for key in ("zet", "zet again", "zet highlight", "hugo", "hugo again", "cp", "cp again")}
    for round_number in range(args.runs):
        runs["zet"].append(zetbuild_run(zet_site, True))
        runs["zet again"].append(zetbuild_run(zet_site, False))
        runs["zet highlight"].append(zetbuild_run(zet_site, True, ["highlight"]))
        runs["hugo"].append(hugo_run(hugo_site, True))
        runs["hugo again"].append(hugo_run(hugo_site, False))
        runs["cp"].append(copy_run(os.path.join(zet_site, "html"), copy, True))
        runs["cp again"].append(copy_run(os.path.join(zet_site, "html"), copy, False))
        print(f"  round {round_number + 1}: " + ", ".join(f"{key} {value[-1].wall:.2f} s" for key, value in runs.items()),
              flush=True)
    shutil.rmtree(copy, ignore_errors=True)
    require_finished(runs["zet"] + runs["zet again"] + runs["zet highlight"], f"{size} documents")
    for run in runs["hugo"] + runs["hugo again"]:
        if run.status != 0:
            sys.exit(f"hugo failed on {size} documents:\n{run.output[-2000:]}")
    pages = runs["zet"][-1].pages
    if runs["hugo"][-1].pages != pages:
        print(f"  note: zetbuild wrote {pages} pages, hugo {runs['hugo'][-1].pages}")
    files, total = tree_size(os.path.join(zet_site, "html"))
    hugo_files, hugo_total = tree_size(os.path.join(hugo_site, "public"))
    print(f"\n{size} documents, {pages} pages published; medians of {args.runs} rounds")
    print(f"  zetbuild output: {files} files, {total / 2**20:.0f} MB (page and raw view per document);"
          f" hugo output: {hugo_files} files, {hugo_total / 2**20:.0f} MB;"
          f" problems reported by zetbuild: {runs['zet'][-1].problems}")
    fresh = report_case("fresh build (no output tree)", pages, runs["zet"], runs["hugo"], runs["cp"])
    again = report_case("rebuild over the existing tree (nothing changed)", pages, runs["zet again"],
                        runs["hugo again"], runs["cp again"])
    report_highlight(pages, runs["zet"], runs["zet highlight"], runs["hugo"])
    print()
    return fresh, again, runs["zet"]


def memory_available_kb():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1])
    return 0


def iter_files(folder):
    """The header text of every document (enough to tell drafts)."""
    for root, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(root, name), encoding="utf-8") as f:
                yield f.read(600)


def bench_huge(size, reference):
    """reference: the wall times per page (fresh, rebuild) of the largest
    size measured above, or None."""
    folder = os.path.join(args.work, f"site{size}")
    generate(size, folder, hugo=False)
    site = os.path.join(folder, "zet")
    cap = args.memory_cap * 1024 if args.memory_cap else int(memory_available_kb() * 0.8)
    published = sum(1 for line in iter_files(os.path.join(site, "docs")) if "status: draft" not in line)
    print(f"{size} documents, one fresh build and one rebuild (memory cap {cap // 1024} MB)")
    ok = True
    walls = {}
    for name, fresh, index in (("fresh build", True, 0), ("rebuild", False, 1)):
        os.sync()  # each run starts with nothing of the last one left to write out
        run = zetbuild_run(site, fresh, memory_cap_kb=cap)
        walls[name] = run.wall
        if not (run.finished and run.pages == published):
            print(f"  {name} FAILED: status {run.status}, {run.pages} of {published} pages, {run.wall:.1f} s,"
                  f" peak memory {run.peak_kb / 1024:.0f} MB\n{run.output[-1500:]}")
            ok = False
            continue
        per_page = run.wall / run.pages
        memory_mb = run.peak_kb / 1024
        growth = f"; {per_page / reference[index]:.2f} times the smaller site's (target <= {GROWTH_TARGET:g}: " \
                 f"{verdict(per_page / reference[index] <= GROWTH_TARGET)})" if reference else ""
        print(f"  {name}: {run.pages} pages in {run.wall:.1f} s, {1000 * per_page:.3f} ms/page{growth};"
              f" cpu {run.cpu:.1f} s; peak memory {memory_mb:.0f} MB (target <= {MEMORY_TARGET_MB}: "
              f"{verdict(memory_mb <= MEMORY_TARGET_MB)}); {run.problems} problems reported")
    # The write floor at this size: a site this large writes more than the
    # kernel keeps in memory before writing out, so copying its own output
    # slows down per file as much as building it does.
    if "fresh build" in walls:
        copy = os.path.join(folder, "html-copy")
        shutil.rmtree(copy, ignore_errors=True)
        os.sync()
        cp = copy_run(os.path.join(site, "html"), copy, True)
        shutil.rmtree(copy, ignore_errors=True)
        print(f"  cp -r of its output: {cp.wall:.1f} s; fresh build / cp -r wall time"
              f" {walls['fresh build'] / cp.wall:.2f}")
    return ok


class ConsentHandler(http.server.BaseHTTPRequestHandler):
    """Answers the consent request of a URL-checking run."""
    protocol_version = "HTTP/1.1"

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    do_GET = do_POST

    def log_message(self, *arguments):
        pass


def with_local_links(source, target):
    """A copy of a generated site whose remote links lead to a closed port
    here, so that every check fails at once and nothing leaves the machine."""
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(source, target, ignore=shutil.ignore_patterns("pages"))
    for root, _, names in os.walk(os.path.join(target, "docs")):
        for name in names:
            path = os.path.join(root, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace("https://example.org/", "http://127.0.0.1:9/"))


def bench_checks(largest, plain_runs, documents):
    """Link checks: file_p_check on the largest site; check_urls on a site of
    `documents` documents."""
    if largest:
        site = os.path.join(args.work, f"site{largest}", "zet")
        checked = zetbuild_run(site, True, ["file_p_check"])
        require_finished([checked], f"{largest} documents with file_p_check")
        plain = median(plain_runs, "wall")
        print(f"Link checks\n  file_p_check on {largest} documents: {checked.wall:.2f} s ({checked.wall / plain:.2f}"
              f" times the plain build: every document is looked at once more, before any page), peak memory"
              f" {checked.peak_kb / 1024:.0f} MB")
    if not documents:
        return
    folder = os.path.join(args.work, f"site{documents}")
    generate(documents, folder)
    site = os.path.join(folder, "urls")
    with_local_links(os.path.join(folder, "zet"), site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), ConsentHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    env = dict(os.environ, ZET_CONSENT_URL=f"http://127.0.0.1:{server.server_address[1]}/save")
    plain = zetbuild_run(site, True)
    checked = zetbuild_run(site, True, ["check_urls"], env=env)
    server.shutdown()
    require_finished([plain, checked], f"{documents} documents with check_urls")
    if "unable to connect" in checked.output:
        print("  check_urls: the local consent server was not reached; not measured")
        return
    per_document = (checked.peak_kb - plain.peak_kb) / documents
    projected = f"; for {args.huge} documents about {per_document * args.huge / 2**20:.1f} GB" if args.huge else ""
    print(f"  check_urls on {documents} documents (pages written once the broken links are known): peak"
          f" memory {checked.peak_kb / 1024:.0f} MB against {plain.peak_kb / 1024:.0f} MB without checks,"
          f" {per_document:.1f} KB more per document, for the checks of its remote links and their report{projected}")


def main():
    global args
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zetbuild", required=True)
    parser.add_argument("--work", default=os.environ.get("ZET_BENCH_DIR", "/tmp/zet-bench"))
    parser.add_argument("--sizes", default="1000,10000")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--huge", type=int, default=0)
    parser.add_argument("--checks", type=int, default=1000, help="documents of the check_urls run; 0: none")
    parser.add_argument("--memory-cap", type=int, default=0, help="MB; default 80%% of the memory available")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    args.zetbuild = os.path.abspath(args.zetbuild)
    args.work = os.path.abspath(args.work)
    os.makedirs(args.work, exist_ok=True)
    for tool in (TIME, shutil.which("hugo")):
        if not tool or not os.path.exists(tool):
            sys.exit("needs /usr/bin/time and hugo (Debian packages time and hugo)")
    print(f"zetbuild {args.zetbuild}; {subprocess.run(['hugo', 'version'], capture_output=True, text=True).stdout.strip()}")
    print(f"machine: {os.cpu_count()} processors, load average {os.getloadavg()[0]:.1f} at the start\n", flush=True)
    reference, largest, largest_runs = None, 0, []
    for size in (int(s) for s in args.sizes.split(",") if s):
        fresh, again, zet_runs = bench_size(size)
        reference, largest, largest_runs = (fresh, again), size, zet_runs
    ok = bench_huge(args.huge, reference) if args.huge else True
    bench_checks(largest, largest_runs, args.checks)
    print(f"load average {os.getloadavg()[0]:.1f} at the end")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
