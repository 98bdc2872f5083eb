#!/bin/sh
# The manual pages as man shows them: no warnings from the formatter, every section a page
# of ours must have, and the page's own name. Usage: manual_test.sh MANDIR PAGE...
set -u
dir=$1; shift
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
status=0
for page in "$@"; do
  file="$dir/$page.gz"
  if [ ! -s "$file" ]; then echo "$page: $file is missing"; status=1; continue; fi
  # --warnings: groff's complaints (lines too long, unknown requests) go to stderr.
  MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$file" >"$work/out" 2>"$work/err"
  if [ -s "$work/err" ]; then echo "$page: man warns:"; cat "$work/err"; status=1; fi
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -q "^$section\$" "$work/out" || { echo "$page: no $section section"; status=1; }
  done
  name=${page%.*}
  grep -q "^       $name - " "$work/out" || { echo "$page: the NAME line does not name $name"; status=1; }
done
exit $status
