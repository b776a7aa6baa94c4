#!/bin/bash
# Writes the crawl benchmark's site: SECTIONS x PAGES pages, each with an image, a <picture>
# whose <source srcset> names two more, a style attribute with url(), a <style> element with
# @import and url(), links to the next page, the home page and the same page of the next
# section; a style sheet per section (url() to an image), a site style sheet that @imports the
# fonts' sheet (url() to each font). About 5 files per page.
#   bench/crawl-site.sh DIR PREFIX [SECTIONS PAGES]   (PREFIX: the server path of DIR)
set -euo pipefail
DIR=$1
PREFIX=$2
SECTIONS=${3:-20}
PAGES=${4:-19}

mkdir -p "$DIR/css" "$DIR/img" "$DIR/fonts"
# Real pictures, so that a browser shows the copy as it was: one per kind, copied.
declare -A COLOUR=([i]=steelblue [s]=darkorange [t]=seagreen [d]=lightgrey [h]=gold [b]=white)
for kind in "${!COLOUR[@]}"; do
  convert -size 48x48 "xc:${COLOUR[$kind]}" "png:$DIR/img/$kind.png"
done
for k in $(seq 0 $((SECTIONS - 1))); do
  mkdir -p "$DIR/sec$k"
  for kind in i s t d; do
    names=()
    for j in $(seq 0 $((PAGES - 1))); do names+=("$DIR/img/$kind${k}_$j.png"); done
    tee "${names[@]}" <"$DIR/img/$kind.png" >/dev/null
  done
  cp "$DIR/img/h.png" "$DIR/img/h$k.png"
done
rm -f "$DIR"/img/[istdh].png
for f in 0 1 2 3; do printf 'wOF2\0\1font%d' "$f" >"$DIR/fonts/f$f.woff2"; done

awk -v dir="$DIR" -v prefix="$PREFIX" -v sections="$SECTIONS" -v pages="$PAGES" 'BEGIN {
  css = dir "/css/site.css"
  print "@import url(fonts.css);" > css
  print "body { font-family: f0, sans-serif; background: #f4f4f8 url(../img/b.png) }" > css
  print "img { border: 2px solid #446 } div.d { padding: 8px; background-repeat: repeat-x }" > css
  close(css)
  css = dir "/css/fonts.css"
  for (f = 0; f < 4; f++) printf "@font-face { font-family: f%d; src: url(\x27../fonts/f%d.woff2\x27) }\n", f, f > css
  close(css)
  home = dir "/index.html"
  print "<html><head><title>Crawl site</title><link rel=\"stylesheet\" href=\"css/site.css\"></head><body><h1>Crawl site</h1><ul>" > home
  for (k = 0; k < sections; k++) {
    printf "<li><a href=\"sec%d/p0.html\">Section %d</a> <img src=\"img/i%d_0.png\" alt=\"\"></li>\n", k, k, k > home
    css = dir "/css/sec" k ".css"
    printf "h1 { color: #226; background: url(\"%s/img/h%d.png\") no-repeat right }\n", prefix, k > css
    close(css)
    for (j = 0; j < pages; j++) {
      page = dir "/sec" k "/p" j ".html"
      printf "<html><head><title>Section %d page %d</title><link rel=stylesheet href=../css/site.css>", k, j > page
      printf "<style>@import \"../css/sec%d.css\";\n p.h { background: url( \x27../img/h%d.png\x27 ) }</style></head><body>", k, k > page
      printf "<h1 id=top>Section %d, page %d</h1>\n", k, j > page
      printf "<p><a href=p%d.html#top>next</a> <a href=\"../index.html\">home</a> ", (j + 1) % pages > page
      printf "<a href=\"../sec%d/p%d.html#top\">next section</a></p>\n", (k + 1) % sections, j > page
      printf "<p><img src=\"%s/img/i%d_%d.png\" alt=i>\n", prefix, k, j > page
      printf "<picture><source srcset=\"../img/s%d_%d.png 1x, ../img/t%d_%d.png 2x\"><img src=../img/i%d_%d.png alt=s></picture></p>\n", k, j, k, j, k, j > page
      printf "<div class=d style=\"background-image:url(../img/d%d_%d.png)\">styled</div></body></html>\n", k, j > page
      close(page)
    }
  }
  print "</ul></body></html>" > home
  close(home)
}'
