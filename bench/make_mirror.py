#!/usr/bin/env python3
"""Makes a deterministic website mirror of N empty files for the benchmark.

Folders are 1 to 7 levels deep with 5 to 60 entries each. Among the folder names are the ones
the benchmark excludes (images, admin, .svn, css, js) and near misses that must stay (Images,
admin-docs, administration). Names carry spaces, "&", apostrophes and non-ASCII letters. The
same seed and count always give the same tree.

usage: make_mirror.py FOLDER FILE_COUNT [--seed N]
"""
import argparse
import os
import random
import sys

EXTENSIONS = [".html", ".htm", ".php", ".jpg", ".css", ".js", ".pdf"]
EXCLUDED_FOLDERS = ["images", "admin", ".svn", "css", "js"]
NEAR_MISSES = ["Images", "admin-docs", "administration"]
WORDS = ["news", "about", "products", "blog", "archive", "team", "docs", "press", "events", "shop"]
DECORATIONS = ["", "", "", " copy", " & more", "'s", "-caf\u00e9", " \u00fcber", "_\u00f1and\u00fa", " \u00e9t\u00e9"]
MAX_DEPTH = 7


class Mirror:
    def __init__(self, root, file_count, seed):
        self.root = root
        self.remaining = file_count
        self.random = random.Random(seed)

    def name(self, index):
        return self.random.choice(WORDS) + str(index) + self.random.choice(DECORATIONS)

    def folder_name(self, index):
        roll = self.random.random()
        if roll < 0.15:
            return self.random.choice(EXCLUDED_FOLDERS) + ("" if roll < 0.08 else str(index))
        if roll < 0.25:
            return self.random.choice(NEAR_MISSES)
        return self.name(index)

    def fill(self, folder, depth):
        os.makedirs(folder, exist_ok=True)
        used = set()
        for index in range(self.random.randint(5, 60)):
            if self.remaining == 0:
                return
            if depth < MAX_DEPTH and self.random.random() < 0.1:
                name = self.folder_name(index)
                if name in used:
                    continue
                used.add(name)
                self.fill(os.path.join(folder, name), depth + 1)
            else:
                name = self.name(index) + self.random.choice(EXTENSIONS)
                if name in used:
                    continue
                used.add(name)
                with open(os.path.join(folder, name), "wb"):
                    pass
                self.remaining -= 1

    def make(self):
        section = 0
        while self.remaining > 0:
            self.fill(os.path.join(self.root, "section%d" % section), 1)
            section += 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("file_count", type=int)
    parser.add_argument("--seed", type=int, default=2012)
    arguments = parser.parse_args()
    if os.path.exists(arguments.folder) and os.listdir(arguments.folder):
        sys.exit("%s exists and is not empty" % arguments.folder)
    Mirror(arguments.folder, arguments.file_count, arguments.seed).make()


if __name__ == "__main__":
    main()
