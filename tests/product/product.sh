# The installation and the box texts the C++ tests share, for the e2e scripts and the benchmark:
# read from tests/product/installation.inc and boxes.inc. Sourced.

PRODUCT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# product_entries PART: that part's entries (Free, Plus, Neighbour), one a line, the C escapes
# undone; a value's line is its entry, a tab and its data.
product_entries() {
    sed -n -e "s/^ENTRY($1, \"\(.*\)\")\$/\1/p" -e "s/^VALUE($1, \"\([^\"]*\)\", \"\(.*\)\")\$/\1\t\2/p" \
        "$PRODUCT_DIR/installation.inc" | sed 's/\\\(.\)/\1/g'
}

# product_box_text NAME: the text as written in C, its escapes kept: they are the box driver's.
product_box_text() {
    sed -n "s/^BOX_TEXT($1, \"\(.*\)\")\$/\1/p" "$PRODUCT_DIR/boxes.inc"
}
