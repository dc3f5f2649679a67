#!/usr/bin/env python3
"""Times --lastmod content beside the floor that reads every listed file once, in rounds.

Rows: the floor that reads every file (floor_walker --read: open, fstat, read whole, close, one
thread), the floor with one fstatat per file (floor_walker --mtime), vorlane-cli's first
--lastmod content run (the record removed before each run, untimed), its run with nothing changed
(the record the warm-up round made) and its --lastmod mtime run, all with the default threads;
with --before CLI, that build's first content run too. The rows run interleaved, each round
starting with the next row, after a warm-up round that is not counted and whose outputs are
compared: every row writes the same bytes (a first content run dates each file by its time). Each
figure is the median over the rounds; the paired ratios divide one row's wall time by another's
in the same round.

usage: content_rounds.py --cli PATH --floor PATH --measure PATH --folder DIR --out DIR
                         [--before PATH] [--rounds N]
"""
import argparse
import glob
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rounds  # noqa: E402  (the same mirror, exclusions and output comparison)


def make_tools(arguments):
    out, folder = arguments.out, arguments.folder

    def vorlane(name, cli, output, lastmod, record=None):
        argv = [cli, "generate", "--quiet", "--url", rounds.ADDRESS, "--folder", folder, "--output",
                os.path.join(out, output), "--exclude-folders", rounds.FOLDERS, "--exclude-files", rounds.FILES,
                "--lastmod", lastmod, "--changefreq", "daily", "--priority", "0.5"]
        if record:
            argv += ["--dates-file", os.path.join(out, record)]
        tool = rounds.Tool(name, argv, os.path.join(out, output), "mtime")
        tool.record = record
        return tool

    def floor(name, output, flag):
        tool = rounds.Tool(name, [arguments.floor, flag, folder, os.path.join(out, output)],
                           os.path.join(out, output), "mtime")
        tool.record = None
        return tool

    tools = [
        floor("floor, read every file (C)", "floor-read.xml", "--read"),
        floor("floor + fstatat (C)", "floor-mtime.xml", "--mtime"),
        vorlane("--lastmod content, first run", arguments.cli, "first.xml", "content", "first.sqlite"),
        vorlane("--lastmod content, nothing changed", arguments.cli, "unchanged.xml", "content", "kept.sqlite"),
        vorlane("--lastmod mtime", arguments.cli, "mtime.xml", "mtime"),
    ]
    tools[2].fresh = True
    if arguments.before:
        tools.append(vorlane("previous build, first run", arguments.before, "before.xml", "content", "before.sqlite"))
        tools[-1].fresh = True
    return tools


def remove_record(out, record):
    for path in glob.glob(os.path.join(glob.escape(out), glob.escape(record) + "*")):
        os.unlink(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for required in ("--cli", "--floor", "--measure", "--folder", "--out"):
        parser.add_argument(required, required=True)
    parser.add_argument("--before")
    parser.add_argument("--rounds", type=int, default=7)
    arguments = parser.parse_args()
    os.makedirs(arguments.out, exist_ok=True)
    tools = make_tools(arguments)
    for tool in tools:
        if tool.record:
            remove_record(arguments.out, tool.record)
    log = os.path.join(arguments.out, "messages.log")
    load_before = os.getloadavg()
    for round_index in range(arguments.rounds + 1):
        start = round_index % len(tools)
        for tool in tools[start:] + tools[:start]:
            if getattr(tool, "fresh", False):
                remove_record(arguments.out, tool.record)
                os.sync()
            wall, user, system, peak = rounds.run(tool, arguments.measure, log, False)
            if round_index == 0:
                continue
            tool.walls.append(wall)
            tool.users.append(user)
            tool.systems.append(system)
            tool.peak_kib = max(tool.peak_kib, peak)
            rounds.remove(tool.output)
        if round_index == 0:
            rounds.check_outputs(tools)
            for tool in tools:
                rounds.remove(tool.output)
    load_after = os.getloadavg()

    by_name = {tool.name: tool for tool in tools}
    floor = by_name["floor, read every file (C)"]
    print("%d entries of %s; rounds counted: %d (after one warm-up round), rotated order, warm cache; %d cores; "
          "load average %.2f before, %.2f after" % (floor.entries, arguments.folder, arguments.rounds, os.cpu_count(),
                                                    load_before[0], load_after[0]))
    print()
    print("| tool | median wall | median user | median sys | peak RSS | paired ÷ read floor |")
    print("|---|---|---|---|---|---|")
    for tool in tools:
        versus = statistics.median(w / f for w, f in zip(tool.walls, floor.walls))
        print("| %s | %.3f s | %.3f s | %.3f s | %.1f MiB | %.2f |" %
              (tool.name, statistics.median(tool.walls), statistics.median(tool.users),
               statistics.median(tool.systems), tool.peak_kib / 1024, versus))
    print()
    print("Paired ratios, median [each round]:")
    pairs = [("--lastmod content, first run", "floor, read every file (C)"),
             ("--lastmod content, nothing changed", "--lastmod mtime"),
             ("--lastmod mtime", "floor + fstatat (C)"),
             ("previous build, first run", "--lastmod content, first run")]
    for name, reference in pairs:
        if name in by_name:
            median, ratios = rounds.paired(by_name, name, reference)
            print("  %-36s ÷ %-28s %.2f  [%s]" % (name, reference, median,
                                                  " ".join("%.2f" % ratio for ratio in ratios)))


if __name__ == "__main__":
    main()
