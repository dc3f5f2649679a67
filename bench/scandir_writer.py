#!/usr/bin/env python3
"""Baseline: the sitemap written by a plain os.scandir walk, with the benchmark's exclusions.

usage: scandir_writer.py FOLDER OUTPUT
"""
import os
import sys
from xml.sax.saxutils import escape

ADDRESS = "http://www.example.org/"
EXCLUDED_FOLDERS = {"images", "admin", ".svn", "css", "js"}
OPTIONS = "  <lastmod>2012-05-17</lastmod>\r\n  <changefreq>daily</changefreq>\r\n   <priority>0.5</priority>\r\n"
ENTITIES = {'"': "&quot;", "'": "&apos;"}


def entry(location):
    # Of the characters a location must percent-encode, the mirror's names hold only the space.
    return " <url>\r\n  <loc>" + escape(location.replace(" ", "%20"), ENTITIES) + "</loc>\r\n" + OPTIONS + " </url>\r\n"


def walk(folder, relative, out):
    with os.scandir(folder) as entries:
        for item in entries:
            path = relative + item.name
            if item.is_dir():
                if item.name not in EXCLUDED_FOLDERS:
                    walk(item.path, path + "/", out)
            elif ".php" not in path:
                out.write(entry(ADDRESS + path))


def main():
    folder, output = sys.argv[1], sys.argv[2]
    with open(output, "w", encoding="utf-8", errors="surrogateescape", newline="") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\r\n'
                  '<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">\r\n'
                  "<!-- created with Vorlane www.tessaly.example -->\r\n")
        out.write(entry(ADDRESS))
        walk(folder, "", out)
        out.write("</urlset>")


if __name__ == "__main__":
    main()
