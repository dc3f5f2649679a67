#!/usr/bin/env python3
"""Makes a deterministic website mirror of N empty files for the benchmark.

Folders are 1 to 7 levels deep with 5 to 60 entries each. Among the folder names are the ones
the benchmark excludes (images, admin, .svn, css, js) and near misses that must stay (Images,
admin-docs, administration). Names carry spaces, "&", apostrophes and non-ASCII letters. The
same seed and count always give the same tree.

With --heads the .html and .htm files carry a page head (one in 20 marked noindex, one in 50 a
copy of another address, one in 100 a redirect) and the root a robots.txt, for the options that
read them; the tree is the same as without.

With --pages every file is an HTML page (.html or .htm in place of the other extensions) with a
head such as sites have (a charset, a viewport, a title, a description, a stylesheet, a script;
noindex, copies and redirects at the rates above, one in 10 with language alternates) and a
body of 2 to 6 KiB, and the root has the robots.txt: the mirror where reading pages costs most.

usage: make_mirror.py FOLDER FILE_COUNT [--seed N] [--heads | --pages]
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
ROBOTS_TXT = "User-agent: *\nDisallow: /section1/\nAllow: /section1/news\nDisallow: /*.pdf$\n"


def head(roll):
    """A page of about 300 bytes whose head says what `roll` (0 to 99) picks."""
    extra = ""
    if roll < 5:
        extra = '<meta name="robots" content="noindex, follow">'
    elif roll < 7:
        extra = '<link rel="canonical" href="/">'
    elif roll < 8:
        extra = '<meta http-equiv="refresh" content="0; url=/">'
    return ('<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8">'
            '<meta name="viewport" content="width=device-width, initial-scale=1">'
            '<title>A page of the benchmark mirror</title>%s'
            '<link rel="stylesheet" href="/css/site.css"></head>\n'
            '<body><h1>A page</h1><p>Text.</p></body></html>\n' % extra).encode()


PARAGRAPH = ("<p>Our team has worked on this for years, and the <a href=\"/about/\">story of how it "
             "began</a> is told on another page. Read the <em>notes</em> below before you order.</p>\n")


def page(roll, body_paragraphs):
    """A whole page: a head as sites write them, what `roll` (0 to 99) picks in it, then a body."""
    extra = ""
    if roll < 5:
        extra = '<meta name="robots" content="noindex, follow">\n'
    elif roll < 7:
        extra = '<link rel="canonical" href="/">\n'
    elif roll < 8:
        extra = '<meta http-equiv="refresh" content="0; url=/">\n'
    elif roll < 18:
        extra = ('<link rel="alternate" hreflang="en" href="/en/page.html">\n'
                 '<link rel="alternate" hreflang="de" href="/de/page.html">\n'
                 '<link rel="alternate" hreflang="x-default" href="/page.html">\n')
    return ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
            '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
            '<title>Products and services of the benchmark mirror | Example</title>\n'
            '<meta name="description" content="Everything about our products and services, '
            'with prices, opening hours and the way to reach us.">\n'
            '<meta property="og:title" content="Products and services">\n'
            '<meta property="og:type" content="website">\n%s'
            '<link rel="stylesheet" href="/css/site.css?v=3">\n'
            '<link rel="icon" href="/favicon.ico">\n'
            '<script>window.dataLayer = window.dataLayer || []; function gtag(){dataLayer.push(arguments);}'
            ' gtag("js", new Date()); gtag("config", "G-XXXXXXX");</script>\n'
            '<script src="/js/site.js" defer></script>\n</head>\n'
            '<body class="page">\n<header><nav><a href="/">Home</a> <a href="/news/">News</a> '
            '<a href="/shop/">Shop</a></nav></header>\n<main>\n<h1>A page</h1>\n%s</main>\n'
            '<footer><p>&copy; Example</p></footer>\n</body>\n</html>\n'
            % (extra, PARAGRAPH * body_paragraphs)).encode()


class Mirror:
    def __init__(self, root, file_count, seed, heads=False, pages=False):
        self.root = root
        self.remaining = file_count
        self.random = random.Random(seed)
        # A generator of its own, so that the tree stays the one the seed gives.
        self.heads = random.Random(seed + 1) if heads or pages else None
        self.pages = pages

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
                extension = self.random.choice(EXTENSIONS)
                if self.pages and extension not in (".html", ".htm"):
                    extension = ".html"
                name = self.name(index) + extension
                if name in used:
                    continue
                used.add(name)
                with open(os.path.join(folder, name), "wb") as file:
                    if self.pages:
                        file.write(page(self.heads.randrange(100), self.heads.randint(10, 30)))
                    elif self.heads is not None and name.endswith((".html", ".htm")):
                        file.write(head(self.heads.randrange(100)))
                self.remaining -= 1

    def make(self):
        section = 0
        while self.remaining > 0:
            self.fill(os.path.join(self.root, "section%d" % section), 1)
            section += 1
        if self.heads is not None:
            with open(os.path.join(self.root, "robots.txt"), "w") as robots:
                robots.write(ROBOTS_TXT)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("file_count", type=int)
    parser.add_argument("--seed", type=int, default=2012)
    kind = parser.add_mutually_exclusive_group()
    kind.add_argument("--heads", action="store_true", help="pages with heads, and a robots.txt")
    kind.add_argument("--pages", action="store_true", help="every file a whole page, and a robots.txt")
    arguments = parser.parse_args()
    if os.path.exists(arguments.folder) and os.listdir(arguments.folder):
        sys.exit("%s exists and is not empty" % arguments.folder)
    Mirror(arguments.folder, arguments.file_count, arguments.seed, arguments.heads, arguments.pages).make()


if __name__ == "__main__":
    main()
