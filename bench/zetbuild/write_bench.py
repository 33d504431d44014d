#!/usr/bin/env python3
"""What whole-file replacement costs, and serve's rebuild of everything
against a standalone run, measured in one run.

Usage: write_bench.py --zetbuild NEW --previous OLD [--work DIR] [--size 10000]
                      [--serve-size 3000] [--serve-work DIR] [--runs 5] [--seed 1]

1. Fresh build. The generated site of --size documents is built fresh (its
   pages removed, then a sync so that no write-out of the last run is
   pending) by the previous program and by this one in turn, --runs times
   each, interleaved so that both meet the same machine load. This program
   writes every new page, raw view and index page under a temporary name and
   renames it into place; the previous one may write new files in place.
   Medians of wall and processor time, and their ratios (new / previous).
2. serve against a standalone run. Two copies of the --serve-size site are
   built in deploy mode; in turn, the site stylesheet of the first is changed
   under a running `zetbuild serve` (the time its "rebuilt everything" line
   gives) and that of the second is changed and a standalone deploy run is
   timed over its existing tree (wall time of the process). Every page is
   replaced by a rename, which on ext4 starts writing it out at once, so on
   a disk the later rounds of both meet the write-out of the earlier ones;
   --serve-work /dev/shm/... keeps the two copies in memory to compare the
   processor work alone. Medians, and the ratio with the target:
     serve rebuild of everything / standalone run      at most 1.25
The machine may be shared: the ratios come from one run, side by side.
"""
import argparse
import hashlib
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVE_TARGET = 1.25


def generate(size, folder, seed):
    stamp = os.path.join(folder, "generated.txt")
    with open(os.path.join(HERE, "gen_site.py"), "rb") as generator:
        version = hashlib.sha1(generator.read()).hexdigest()[:12]
    want = f"{size} {seed} zet {version}\n"
    if os.path.exists(stamp) and open(stamp).read() == want:
        return
    shutil.rmtree(folder, ignore_errors=True)
    subprocess.run([sys.executable, os.path.join(HERE, "gen_site.py"), str(size), folder, "--seed", str(seed),
                    "--no-hugo"], check=True, capture_output=True)
    with open(stamp, "w") as f:
        f.write(want)


def timed_run(command):
    """Wall and processor time of one run; its output."""
    start_wall = time.monotonic()
    start = os.times()
    run = subprocess.run(command, capture_output=True, text=True)
    end = os.times()
    wall = time.monotonic() - start_wall
    cpu = (end.children_user - start.children_user) + (end.children_system - start.children_system)
    if run.returncode != 0 or "All done. program terminated." not in run.stdout:
        sys.exit(f"{command[0]} failed:\n{run.stdout[-2000:]}")
    return wall, cpu, run.stdout


def fresh_build(zetbuild, site):
    shutil.rmtree(os.path.join(site, "html", "pages"), ignore_errors=True)
    for name in ("index.html", "raw_index.html"):
        path = os.path.join(site, "html", name)
        if os.path.exists(path):
            os.remove(path)
    subprocess.run(["sync"], check=True)
    return timed_run([zetbuild, f"targ_p={site}/docs", f"root_p={site}"])


def bench_fresh(args):
    folder = os.path.join(args.work, f"site{args.size}")
    generate(args.size, folder, args.seed)
    site = os.path.join(folder, "zet")
    programs = (("previous", args.previous), ("new", args.zetbuild))
    times = {name: [] for name, _ in programs}
    fresh_build(args.zetbuild, site)  # templates rewritten once, caches warm
    for _ in range(args.runs):
        for name, program in programs:
            wall, cpu, output = fresh_build(program, site)
            times[name].append((wall, cpu))
    pages = re.search(r"HTML \(production\)\s+(\d+) HTML files produced", output).group(1)
    print(f"Fresh build of {args.size} documents ({pages} pages, each with its raw view), "
          f"median of {args.runs}, interleaved:")
    medians = {}
    for name, program in programs:
        wall = statistics.median(t[0] for t in times[name])
        cpu = statistics.median(t[1] for t in times[name])
        medians[name] = (wall, cpu)
        print(f"  {name:9} {program}: wall {wall:.3f} s, processor {cpu:.3f} s  "
              f"(walls {', '.join(f'{t[0]:.3f}' for t in times[name])})")
    print(f"  new / previous: wall {medians['new'][0] / medians['previous'][0]:.3f}, "
          f"processor {medians['new'][1] / medians['previous'][1]:.3f}")


def change_stylesheet(site, base, round_number):
    with open(os.path.join(site, "shared", "css", "zet", "css_zet.css"), "w") as f:
        f.write(base + f"\n.bench{round_number}{{color:#{100 + round_number % 900};}}\n")


def bench_serve(args):
    folder = os.path.join(args.work, f"site{args.serve_size}")
    generate(args.serve_size, folder, args.seed)
    place = args.serve_work or args.work
    os.makedirs(place, exist_ok=True)
    served, alone = os.path.join(place, "served"), os.path.join(place, "alone")
    for copy in (served, alone):
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(os.path.join(folder, "zet"), copy)
        timed_run([args.zetbuild, f"targ_p={copy}/docs", f"root_p={copy}", "deploy"])
    with open(os.path.join(served, "shared", "css", "zet", "css_zet.css")) as f:
        base = f.read()
    server = subprocess.Popen([args.zetbuild, f"targ_p={served}/docs", f"root_p={served}", "serve", "port=0"],
                              stdout=subprocess.PIPE, text=True, bufsize=1)
    try:
        for line in server.stdout:
            if "(Ctrl+C stops)" in line:
                break
        rebuilds, runs = [], []
        for round_number in range(1, args.runs + 1):
            change_stylesheet(served, base, round_number)
            for line in server.stdout:
                found = re.search(r"rebuilt everything .* in ([\d.]+) ms", line)
                if found:
                    rebuilds.append(float(found.group(1)) / 1000)
                    break
            change_stylesheet(alone, base, round_number)
            wall, _, _ = timed_run([args.zetbuild, f"targ_p={alone}/docs", f"root_p={alone}", "deploy"])
            runs.append(wall)
    finally:
        server.terminate()
        server.wait()
    rebuild, run = statistics.median(rebuilds), statistics.median(runs)
    ratio = rebuild / run
    print(f"Rebuild of everything after a stylesheet change, {args.serve_size} documents in {place}, "
          f"median of {args.runs}:")
    print(f"  zetbuild serve (its rebuild line): {rebuild * 1000:.0f} ms  "
          f"({', '.join(f'{r * 1000:.0f}' for r in rebuilds)})")
    print(f"  standalone deploy run (wall):      {run * 1000:.0f} ms  ({', '.join(f'{r * 1000:.0f}' for r in runs)})")
    print(f"  serve / standalone: {ratio:.2f} (target at most {SERVE_TARGET}: {'met' if ratio <= SERVE_TARGET else 'MISSED'})")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zetbuild", required=True)
    parser.add_argument("--previous", required=True, help="the zetbuild to compare the fresh build with")
    parser.add_argument("--work", default="/tmp/zet-write-bench")
    parser.add_argument("--size", type=int, default=10000)
    parser.add_argument("--serve-size", type=int, default=3000)
    parser.add_argument("--serve-work", default="", help="where the two served copies go (default: --work)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    args.zetbuild, args.previous = os.path.abspath(args.zetbuild), os.path.abspath(args.previous)
    os.makedirs(args.work, exist_ok=True)
    print(f"processors: {os.cpu_count()}, load average: {os.getloadavg()[0]:.1f}")
    bench_fresh(args)
    bench_serve(args)


if __name__ == "__main__":
    main()
