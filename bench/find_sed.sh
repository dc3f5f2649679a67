#!/usr/bin/env bash
# Baseline: the sitemap written by find and sed, with the benchmark's exclusions and options.
# Of the characters a location must percent-encode, the mirror's names hold only the space.
# usage: find_sed.sh FOLDER OUTPUT
set -euo pipefail
folder=${1%/}
output=$2
address=http://www.example.org/
options='  <lastmod>2012-05-17</lastmod>\r\n  <changefreq>daily</changefreq>\r\n   <priority>0.5</priority>\r\n'
{
    printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">\r\n<!-- created with Vorlane www.tessaly.example -->\r\n'
    printf " <url>\r\n  <loc>%s</loc>\r\n${options} </url>\r\n" "$address"
    find "$folder/" \( -type d \( -name images -o -name admin -o -name .svn -o -name css -o -name js \) -prune \) \
        -o \( ! -type d ! -path '*.php*' -printf '%P\n' \) |
        sed -e 's/ /%20/g' -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' -e "s/'/\\&apos;/g" \
            -e "s|.*| <url>\r\n  <loc>${address}&</loc>\r\n${options} </url>\r|"
    printf '</urlset>'
} > "$output"
