#!/usr/bin/env python3
"""Times the sitemap writers side by side on one mirror and prints one table.

The tools run interleaved in rounds: every round runs each tool once, and round r starts with
tool r, so no tool always follows the same neighbour. One warm-up round is run first and not
counted; its files are compared (the tools that should write the same bytes must, fd's entries
must be the same set). Times and peak memory come from wait4 on the tool's process (measure.c):
wall time, user and system time, and ru_maxrss (the largest process of the tool, a pipeline's
included). Each round also gives paired ratios (one tool's wall time over another's in the same round),
which cancel most of what a shared machine adds to a whole round; their medians are printed.

Before every run the files written so far are put on disk (sync), so that no run shares the disk
with the writeback of the runs before it. With --cold the page cache is also dropped before every
run (root only): "3" into /proc/sys/vm/drop_caches.

usage: rounds.py --cli PATH --floor PATH --measure PATH --folder DIR --out DIR [--rounds N] [--cold]
"""
import argparse
import glob
import os
import re
import statistics
import subprocess
import sys

BENCH = os.path.dirname(os.path.abspath(__file__))
ADDRESS = "http://www.example.org"
FOLDERS = "images,admin,.svn,css,js"
FILES = "*.php"
# The same exclusions and 94 patterns that match nothing in the mirror: 50 + 50 patterns and the
# same file.
MANY_FOLDERS = ",".join([FOLDERS] + ["unused%d" % index for index in range(45)])
MANY_FILES = ",".join([FILES] + ["*.unused%d" % index for index in range(49)])


class Tool:
    def __init__(self, name, argv, output, same_as):
        self.name = name
        self.argv = argv
        self.output = output
        self.same_as = same_as  # "plain" or "mtime": the bytes it shares; "entries": only the entries
        self.walls = []
        self.users = []
        self.systems = []
        self.peak_kib = 0
        self.entries = 0


def accepts_jobs(cli):
    """A build with the parallel walk lists --jobs in its help."""
    help_text = subprocess.run([cli, "--help"], capture_output=True, text=True).stdout
    help_text += subprocess.run([cli, "generate", "--help"], capture_output=True, text=True).stdout
    return "--jobs" in help_text


def make_tools(arguments):
    out = arguments.out
    folder = arguments.folder

    def vorlane(name, output, lastmod="2012-05-17", folders=FOLDERS, files=FILES, jobs=None):
        argv = [arguments.cli, "generate", "--quiet", "--url", ADDRESS, "--folder", folder, "--output",
                os.path.join(out, output), "--exclude-folders", folders, "--exclude-files", files,
                "--lastmod", lastmod, "--changefreq", "daily", "--priority", "0.5"]
        if lastmod == "content":
            # The warm-up round makes the record; every counted run finds nothing changed. Its dates
            # are then the files' times: the same bytes as the file-time rows.
            argv += ["--dates-file", os.path.join(out, "dates.sqlite")]
        if jobs is not None:
            argv += ["--jobs", str(jobs)]
        return Tool(name, argv, os.path.join(out, output), "plain" if lastmod == "2012-05-17" else "mtime")

    def floor(name, output, *flags):
        return Tool(name, [arguments.floor, *flags, folder, os.path.join(out, output)], os.path.join(out, output),
                    "mtime" if "--mtime" in flags or "--statx" in flags else "plain")

    jobs = accepts_jobs(arguments.cli)
    tools = [vorlane("vorlane-cli", "vorlane.xml", jobs=1 if jobs else None)]
    if jobs:
        tools.append(vorlane("vorlane-cli --jobs 2", "vorlane-jobs.xml", jobs=2))
    tools += [
        vorlane("vorlane-cli, 100 patterns", "vorlane-patterns.xml", folders=MANY_FOLDERS, files=MANY_FILES,
                jobs=1 if jobs else None),
        vorlane("vorlane-cli --lastmod mtime", "vorlane-mtime.xml", lastmod="mtime", jobs=1 if jobs else None),
    ]
    if jobs:
        tools += [
            vorlane("vorlane-cli --jobs 2 --lastmod mtime", "vorlane-mtime-jobs.xml", lastmod="mtime", jobs=2),
            vorlane("vorlane-cli --jobs 2 --lastmod content", "vorlane-content.xml", lastmod="content", jobs=2),
        ]
    tools += [
        floor("floor (C)", "floor.xml"),
        floor("floor, synced (C)", "floor-synced.xml", "--sync"),
        floor("floor + fstatat (C)", "floor-mtime.xml", "--mtime"),
        floor("floor + statx (C)", "floor-statx.xml", "--statx"),
        floor("floor + fstatat, 2 threads (C)", "floor-mtime-2.xml", "--mtime", "--threads", "2"),
        Tool("find | sed", [os.path.join(BENCH, "list_sed.sh"), "find", folder, os.path.join(out, "find.xml")],
             os.path.join(out, "find.xml"), "plain"),
        Tool("fd | sed (2 threads)", [os.path.join(BENCH, "list_sed.sh"), "fd", folder, os.path.join(out, "fd.xml")],
             os.path.join(out, "fd.xml"), "entries"),
        Tool("python os.scandir", [sys.executable, os.path.join(BENCH, "scandir_writer.py"), folder,
                                   os.path.join(out, "python.xml")], os.path.join(out, "python.xml"), "plain"),
    ]
    return tools


# What a numbered file adds to the output's name: "-1", or the run's tag and the number "-x7k2-1".
NUMBERED = re.compile(r"-(?:[0-9a-z]{4}-)?[0-9]+")


def numbered_paths(path):
    """The numbered files of a sitemap written as an index (sitemap.xml -> sitemap-x7k2-1.xml, ...),
    in the index's order."""
    folder = os.path.dirname(path)
    try:
        with open(path, "rb") as index:
            content = index.read()
    except FileNotFoundError:
        content = b""
    if b"<sitemapindex" in content[:200]:
        return [os.path.join(folder, os.path.basename(location.decode()))
                for location in re.findall(rb"<loc>([^<]*)</loc>", content)]
    return numbered_on_disk(path)


def numbered_on_disk(path):
    stem, extension = os.path.splitext(path)
    return sorted(numbered for numbered in glob.glob(glob.escape(stem) + "-*" + extension)
                  if NUMBERED.fullmatch(numbered[len(stem):len(numbered) - len(extension)]))


def remove(path):
    for numbered in numbered_on_disk(path):
        os.unlink(numbered)
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass


def sitemap_bytes(path):
    """The sitemap a tool wrote; an index and its numbered files read back as the one file."""
    with open(path, "rb") as sitemap:
        content = sitemap.read()
    if b"<sitemapindex" not in content[:200]:
        return content
    header_end, footer = b"-->\r\n", b"</urlset>"
    parts = []
    for numbered in numbered_paths(path):
        with open(numbered, "rb") as part:
            text = part.read()
        start = text.index(header_end) + len(header_end)
        parts.append((text[:start] if not parts else b"") + text[start:text.rindex(footer)])
    return b"".join(parts) + footer


def drop_caches():
    os.sync()
    with open("/proc/sys/vm/drop_caches", "w") as control:
        control.write("3\n")


def run(tool, measure, log, cold):
    """Runs the tool once through measure; returns wall seconds, user, system, peak KiB."""
    remove(tool.output)  # an old file's pages would otherwise be freed inside the timed run
    if cold:
        drop_caches()
    else:
        os.sync()  # what the tools before wrote goes to disk now, not beside this run
    report = subprocess.run([measure, log] + tool.argv, stdout=subprocess.PIPE, text=True, check=True).stdout
    wall, user, system, peak, code = report.split()
    if code != "0":
        with open(log, errors="replace") as messages:
            sys.exit("%s failed (%s):\n%s" % (tool.name, " ".join(tool.argv), messages.read()))
    return float(wall), float(user), float(system), int(peak)


def locations(path):
    return sorted(line + b"\n" for line in sitemap_bytes(path).split(b"\n") if line.startswith(b"  <loc>"))


def check_outputs(tools):
    """The tools that share bytes wrote the same file; fd wrote the same entries in its own order."""
    first = {}
    for tool in tools:
        content = sitemap_bytes(tool.output)
        tool.entries = content.count(b" <url>\r\n")
        key = "plain" if tool.same_as == "entries" else tool.same_as
        if key not in first:
            first[key] = (tool, content)
            continue
        reference, reference_content = first[key]
        if tool.same_as == "entries":
            same = locations(tool.output) == locations(reference.output)
        else:
            same = content == reference_content
        if not same:
            sys.exit("MISMATCH: %s wrote other %s than %s (%s, %s)" %
                     (tool.name, "entries" if tool.same_as == "entries" else "bytes", reference.name,
                      tool.output, reference.output))


def paired(tools, name, reference):
    ratios = [wall / base for wall, base in zip(tools[name].walls, tools[reference].walls)]
    return statistics.median(ratios), ratios


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--measure", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--cold", action="store_true")
    arguments = parser.parse_args()
    if arguments.cold and not os.access("/proc/sys/vm/drop_caches", os.W_OK):
        sys.exit("--cold drops the page cache before each run and needs root")
    os.makedirs(arguments.out, exist_ok=True)

    tools = make_tools(arguments)
    for leftover in glob.glob(os.path.join(glob.escape(arguments.out), "dates.sqlite*")):
        os.unlink(leftover)  # the content row's record is made afresh by the warm-up round
    log = os.path.join(arguments.out, "messages.log")
    load_before = os.getloadavg()
    for round_index in range(arguments.rounds + 1):
        warm_up = round_index == 0
        start = round_index % len(tools)
        for tool in tools[start:] + tools[:start]:
            wall, user, system, peak = run(tool, arguments.measure, log, arguments.cold)
            if warm_up:
                continue
            tool.walls.append(wall)
            tool.users.append(user)
            tool.systems.append(system)
            tool.peak_kib = max(tool.peak_kib, peak)
            remove(tool.output)  # so that no writeback of it runs beside the next tools
        if warm_up:
            check_outputs(tools)
            for tool in tools:
                remove(tool.output)
    load_after = os.getloadavg()

    by_name = {tool.name: tool for tool in tools}
    floor = by_name["floor (C)"]
    find = by_name["find | sed"]
    print("%d entries of %s; rounds counted: %d (after one warm-up round), rotated order, %s cache; %d cores; "
          "load average %.2f before, %.2f after" %
          (floor.entries, arguments.folder, arguments.rounds, "cold (dropped before each run)" if arguments.cold
           else "warm", os.cpu_count(), load_before[0], load_after[0]))
    print()
    print("| tool | median wall | median user | median sys | peak RSS | paired ÷ floor | paired ÷ find\\|sed |")
    print("|---|---|---|---|---|---|---|")
    for tool in tools:
        versus_floor = statistics.median(w / f for w, f in zip(tool.walls, floor.walls))
        versus_find = statistics.median(w / f for w, f in zip(tool.walls, find.walls))
        print("| %s | %.3f s | %.3f s | %.3f s | %.1f MiB | %.2f | %.2f |" %
              (tool.name.replace("|", "\\|"), statistics.median(tool.walls), statistics.median(tool.users),
               statistics.median(tool.systems), tool.peak_kib / 1024, versus_floor, versus_find))
    print()
    print("Paired ratios, median [each round]:")
    pairs = [("vorlane-cli", "floor (C)"), ("vorlane-cli", "floor, synced (C)"), ("vorlane-cli --jobs 2", "floor (C)"),
             ("vorlane-cli --lastmod mtime", "floor + fstatat (C)"),
             ("vorlane-cli --jobs 2 --lastmod mtime", "floor + fstatat (C)"),
             ("floor + fstatat, 2 threads (C)", "floor + fstatat (C)"), ("floor + statx (C)", "floor + fstatat (C)"),
             ("vorlane-cli --jobs 2 --lastmod content", "vorlane-cli --jobs 2 --lastmod mtime"),
             ("vorlane-cli, 100 patterns", "vorlane-cli"),
             ("vorlane-cli", "find | sed"), ("vorlane-cli", "fd | sed (2 threads)")]
    for name, reference in pairs:
        if name in by_name:
            median, ratios = paired(by_name, name, reference)
            print("  %-38s ÷ %-36s %.2f  [%s]" % (name, reference, median,
                                                   " ".join("%.2f" % ratio for ratio in ratios)))


if __name__ == "__main__":
    main()
