#!/usr/bin/env bash
# Baselines: the sitemap written by find or fd (two threads) and sed, with the benchmark's
# exclusions and options. fd lists in no fixed order, so its file holds the same entries as the
# others but not the same bytes.
# usage: list_sed.sh find|fd FOLDER OUTPUT
set -euo pipefail
lister=$1
folder=${2%/}
output=$3
address=http://www.example.org/
options='  <lastmod>2012-05-17</lastmod>\r\n  <changefreq>daily</changefreq>\r\n   <priority>0.5</priority>\r\n'

list() {
    case $lister in
    find)
        find "$folder/" \( -type d \( -name images -o -name admin -o -name .svn -o -name css -o -name js \) -prune \) \
            -o \( ! -type d ! -path '*.php*' -printf '%P\n' \)
        ;;
    fd)
        # -HI: hidden files too and no ignore files, as find; the exclusions prune whole folders.
        fdfind -HI --threads 2 --type f --type l --exclude images --exclude admin --exclude .svn \
            --exclude css --exclude js --exclude '*.php*' --base-directory "$folder"
        ;;
    *)
        echo "usage: list_sed.sh find|fd FOLDER OUTPUT" >&2
        exit 2
        ;;
    esac
}

{
    printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">\r\n<!-- created with Vorlane www.tessaly.example -->\r\n'
    printf " <url>\r\n  <loc>%s</loc>\r\n${options} </url>\r\n" "$address"
    list |
        sed -e 's/ /%20/g' -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' -e "s/'/\\&apos;/g" \
            -e "s|.*| <url>\r\n  <loc>${address}&</loc>\r\n${options} </url>\r|"
    printf '</urlset>'
} >"$output"
