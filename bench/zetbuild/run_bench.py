#!/usr/bin/env python3
"""Whole-site benchmark: zetbuild against Hugo on the same generated content,
and against copying zetbuild's own output tree, all measured in one run.

Usage: run_bench.py --zetbuild PATH [--work DIR] [--sizes 1000,10000]
                    [--runs 3] [--huge 100000] [--seed 1]

For each size, a site is generated (gen_site.py, kept in the work folder and
reused while size, seed and generator stay the same), then the three commands run in turn, once
per round, so that both programs meet the same machine load:
  zetbuild  targ_p=<docs> root_p=<site>   (its written pages removed first)
  hugo --quiet                            (public/ removed first)
  cp -r <zetbuild's html folder> <copy>   (the copy removed first)
Every command runs under /usr/bin/time -v: wall time, CPU time and
"Maximum resident set size". Medians over the rounds are reported, per page
(per published document) and as ratios with the targets:
  Hugo wall time / zetbuild wall time        at least 5
  zetbuild peak memory / Hugo peak memory    at most 0.5
  zetbuild wall time / cp -r wall time       at most 3
With --huge N, a site of N documents (ZET only) is built once more and the
run is checked to finish: exit status, summary line and page count. Its
memory is watched: past --memory-cap (default 80% of the memory available at
the start) the run is stopped and reported as failed rather than let the
machine run out of memory.
"""
import argparse
import hashlib
import os
import re
import shutil
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TIME = "/usr/bin/time"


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


def timed(command, cwd=None, memory_cap_kb=0):
    """Runs command under /usr/bin/time -v. With a memory cap, the command is
    killed once its resident size passes the cap (status then -9)."""
    report = os.path.join(args.work, "time.txt")
    process = subprocess.Popen([TIME, "-v", "-o", report] + command, cwd=cwd, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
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


def zetbuild_run(site, memory_cap_kb=0):
    shutil.rmtree(os.path.join(site, "html", "pages"), ignore_errors=True)
    run = timed([args.zetbuild, f"targ_p={site}/docs", f"root_p={site}"], memory_cap_kb=memory_cap_kb)
    produced = re.search(r"HTML \(production\)\s+(\d+) HTML files produced", run.output)
    run.pages = int(produced.group(1)) if produced else 0
    run.problems = len(re.findall(r"^(?:warning|error|fatal error): ", run.output, re.M))
    run.finished = run.status == 0 and "All done. program terminated." in run.output
    return run


def hugo_run(site):
    shutil.rmtree(os.path.join(site, "public"), ignore_errors=True)
    run = timed(["hugo", "--quiet"], cwd=site)
    run.pages = sum(len([n for n in names if n.endswith(".html")])
                    for _, _, names in os.walk(os.path.join(site, "public", "pages")))
    return run


def copy_run(tree, copy):
    shutil.rmtree(copy, ignore_errors=True)
    return timed(["cp", "-r", tree, copy])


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


def bench_size(size):
    folder = os.path.join(args.work, f"site{size}")
    generate(size, folder)
    zet_site, hugo_site = os.path.join(folder, "zet"), os.path.join(folder, "hugo")
    copy = os.path.join(folder, "copy")
    zet, hugo, cp = [], [], []
    for round_number in range(args.runs):
        zet.append(zetbuild_run(zet_site))
        hugo.append(hugo_run(hugo_site))
        cp.append(copy_run(os.path.join(zet_site, "html"), copy))
        print(f"  round {round_number + 1}: zetbuild {zet[-1].wall:.2f} s, hugo {hugo[-1].wall:.2f} s, "
              f"cp -r {cp[-1].wall:.2f} s", flush=True)
    shutil.rmtree(copy, ignore_errors=True)
    for run in zet:
        if not run.finished:
            sys.exit(f"zetbuild failed on {size} documents:\n{run.output[-2000:]}")
    for run in hugo:
        if run.status != 0:
            sys.exit(f"hugo failed on {size} documents:\n{run.output[-2000:]}")
    pages = zet[-1].pages
    if hugo[-1].pages != pages:
        print(f"  note: zetbuild wrote {pages} pages, hugo {hugo[-1].pages}")
    files, total = tree_size(os.path.join(zet_site, "html"))
    hugo_files, hugo_total = tree_size(os.path.join(hugo_site, "public"))
    z_wall, h_wall, c_wall = median(zet, "wall"), median(hugo, "wall"), median(cp, "wall")
    z_cpu, h_cpu, c_cpu = median(zet, "cpu"), median(hugo, "cpu"), median(cp, "cpu")
    z_mem, h_mem = max(r.peak_kb for r in zet), max(r.peak_kb for r in hugo)
    speed, memory, copying = h_wall / z_wall, z_mem / h_mem, z_wall / c_wall
    print(f"\n{size} documents, {pages} pages published; medians of {args.runs} rounds")
    print(f"  zetbuild output: {files} files, {total / 2**20:.0f} MB (page and raw view per document);"
          f" hugo output: {hugo_files} files, {hugo_total / 2**20:.0f} MB;"
          f" problems reported by zetbuild: {zet[-1].problems}")
    print(f"  {'':10} {'wall s':>8} {'ms/page':>8} {'cpu s':>8} {'cpu ms/page':>12} {'peak MB':>8}")
    for name, wall, cpu, mem in (("zetbuild", z_wall, z_cpu, z_mem), ("hugo", h_wall, h_cpu, h_mem),
                                 ("cp -r", c_wall, c_cpu, max(r.peak_kb for r in cp))):
        print(f"  {name:10} {wall:8.2f} {1000 * wall / pages:8.3f} {cpu:8.2f} {1000 * cpu / pages:12.3f}"
              f" {mem / 1024:8.0f}")
    print(f"  hugo / zetbuild wall time     {speed:6.2f}  (target >= 5: {verdict(speed >= 5)});"
          f" cpu time {h_cpu / z_cpu:.2f}")
    print(f"  zetbuild / hugo peak memory   {memory:6.2f}  (target <= 0.5: {verdict(memory <= 0.5)})")
    print(f"  zetbuild / cp -r wall time    {copying:6.2f}  (target <= 3: {verdict(copying <= 3)});"
          f" cpu time {z_cpu / max(c_cpu, 0.01):.2f}\n", flush=True)


def memory_available_kb():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1])
    return 0


def bench_huge(size):
    folder = os.path.join(args.work, f"site{size}")
    generate(size, folder, hugo=False)
    site = os.path.join(folder, "zet")
    cap = args.memory_cap * 1024 if args.memory_cap else int(memory_available_kb() * 0.8)
    run = zetbuild_run(site, memory_cap_kb=cap)
    published = sum(1 for line in iter_files(os.path.join(site, "docs")) if "status: draft" not in line)
    print(f"{size} documents, one zetbuild run (memory cap {cap // 1024} MB)")
    if run.finished and run.pages == published:
        print(f"  finished: {run.pages} pages in {run.wall:.1f} s ({1000 * run.wall / run.pages:.3f} ms/page,"
              f" cpu {run.cpu:.1f} s), peak memory {run.peak_kb / 1024:.0f} MB,"
              f" {run.problems} problems reported")
        return True
    print(f"  FAILED: status {run.status}, {run.pages} of {published} pages, {run.wall:.1f} s,"
          f" peak memory {run.peak_kb / 1024:.0f} MB\n{run.output[-1500:]}")
    return False


def iter_files(folder):
    """The header text of every document (enough to tell drafts)."""
    for root, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(root, name), encoding="utf-8") as f:
                yield f.read(600)


def main():
    global args
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zetbuild", required=True)
    parser.add_argument("--work", default=os.environ.get("ZET_BENCH_DIR", "/tmp/zet-bench"))
    parser.add_argument("--sizes", default="1000,10000")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--huge", type=int, default=0)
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
    for size in (int(s) for s in args.sizes.split(",") if s):
        bench_size(size)
    ok = bench_huge(args.huge) if args.huge else True
    print(f"load average {os.getloadavg()[0]:.1f} at the end")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
