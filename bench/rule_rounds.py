#!/usr/bin/env python3
"""Times vorlane-cli with 100 per-path rules against the same run without them, interleaved.

Each round runs the run without rules and the runs with each rule set once, in an order that
turns with the round; one warm-up round comes first and is not counted. It prints each run's
median wall time and the median of the paired ratios (a run with rules over the run without them
in the same round), which cancel most of what a shared machine adds to a round.

The rule sets match almost nothing in a bench/make_mirror.py mirror, so every entry is written
as it is without rules and the sitemaps are the same bytes (checked after the warm-up round):
  prefix   "zone<N>/**=priority:0.8": a folder the walk never meets; no folder's files need a look
  anywhere "**/*.x<N>=changefreq:yearly": a name's end at any depth; every file's name is stepped

usage: rule_rounds.py --cli PATH --folder DIR --out DIR [--rounds N] [--jobs N]
"""
import argparse
import os
import re
import statistics
import subprocess
import time

ADDRESS = "http://www.example.org"
RULE_SETS = {
    "prefix": ["zone%d/**=priority:0.8" % n for n in range(100)],
    "anywhere": ["**/*.x%d=changefreq:yearly" % n for n in range(100)],
}


def run(argv):
    start = time.perf_counter()
    pid = os.spawnv(os.P_NOWAIT, argv[0], argv)
    _, status, _ = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("failed: " + " ".join(argv[:12]))
    return wall


def entries(path):
    """The sitemap's bytes; for an index, its files' bytes one after the other (their names differ per run)."""
    content = open(path, "rb").read()
    if b"<sitemapindex" not in content:
        return content
    folder = os.path.dirname(path)
    parts = []
    for location in re.findall(rb"<loc>([^<]*)</loc>", content):
        parts.append(open(os.path.join(folder, os.path.basename(location.decode())), "rb").read())
    return b"".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--jobs", type=int, default=1)
    arguments = parser.parse_args()
    os.makedirs(arguments.out, exist_ok=True)

    def argv(name, rules):
        command = [arguments.cli, "generate", "--quiet", "--url", ADDRESS, "--folder", arguments.folder,
                   "--output", os.path.join(arguments.out, name + ".xml"), "--jobs", str(arguments.jobs)]
        for rule in rules:
            command += ["--rule", rule]
        return command

    runs = [("none", argv("none", []))] + [(name, argv(name, rules)) for name, rules in RULE_SETS.items()]
    walls = {name: [] for name, _ in runs}
    for round_number in range(arguments.rounds + 1):
        order = runs[round_number % len(runs):] + runs[:round_number % len(runs)]
        for name, command in order:
            os.sync()
            wall = run(command)
            if round_number > 0:
                walls[name].append(wall)
        if round_number == 0:
            plain = entries(os.path.join(arguments.out, "none.xml"))
            for name in RULE_SETS:
                if entries(os.path.join(arguments.out, name + ".xml")) != plain:
                    raise SystemExit(name + " wrote other bytes than the run without rules")
    print("%-10s %12s %18s" % ("rules", "median wall", "paired / none"))
    for name, _ in runs:
        ratios = [w / n for w, n in zip(walls[name], walls["none"])]
        print("%-10s %10.4f s %12.3f (%.3f to %.3f)" % (name, statistics.median(walls[name]),
                                                     statistics.median(ratios), min(ratios), max(ratios)))


if __name__ == "__main__":
    main()
