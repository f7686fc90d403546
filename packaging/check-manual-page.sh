#!/usr/bin/env bash
# Checks of the manual page against the program:
#   check-manual-page.sh groff PAGE              groff -man -ww -z says nothing about the page
#   check-manual-page.sh options PROGRAM PAGE    the page's options (and Alt keys) are those
#                                                of PROGRAM --help
#   check-manual-page.sh version PROGRAM PAGE VERSION
#                                                .TH and --version both carry VERSION
# A failure says what differs and exits 1.
set -euo pipefail

fail() {
  printf 'check-manual-page: %s\n' "$*" >&2
  exit 1
}

# Long options in roff source: \-\-name or \-\-two\-words, printed as --name.
roff_options() {
  grep -oE '\\-\\-[a-z0-9]+(\\-[a-z0-9]+)*' | sed 's/\\-/-/g' | sort -u
}

# The lines of section $1 of the page on standard input (from .SH $1 to the next .SH).
section() {
  awk -v name="$1" '
    /^\.SH/ { inside = ($0 == ".SH " name || $0 == ".SH \"" name "\""); next }
    inside { print }'
}

# The tag lines of the section's items: the line after each .TP.
tags() {
  awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }'
}

# Lines of the first set that the second lacks, as "  --x".
missing() {
  comm -23 <(printf '%s\n' "$1") <(printf '%s\n' "$2") | sed '/^$/d; s/^/  /'
}

check_groff() {
  local page=$1 out
  out=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page: $out"
  [ -z "$out" ] || fail "groff warns about $page:"$'\n'"$out"
}

check_options() {
  local program=$1 page=$2 help
  help=$("$program" --help) || fail "$program --help failed"
  local from_help from_tags from_synopsis from_page
  from_help=$(grep -oE -- '--[a-z0-9]+(-[a-z0-9]+)*' <<<"$help" | sort -u)
  [ -n "$from_help" ] || fail "$program --help names no option"
  from_tags=$(section OPTIONS <"$page" | tags | roff_options)
  from_synopsis=$(section SYNOPSIS <"$page" | roff_options)
  from_page=$(roff_options <"$page")
  local report=""
  local m
  m=$(missing "$from_help" "$from_tags")
  [ -z "$m" ] || report+=$'options of --help without an item in OPTIONS:\n'"$m"$'\n'
  m=$(missing "$from_tags" "$from_help")
  [ -z "$m" ] || report+=$'items in OPTIONS that --help does not name:\n'"$m"$'\n'
  m=$(missing "$from_help" "$from_synopsis")
  [ -z "$m" ] || report+=$'options of --help missing from SYNOPSIS:\n'"$m"$'\n'
  m=$(missing "$from_page" "$from_help")
  [ -z "$m" ] || report+=$'options the page mentions that --help does not name:\n'"$m"$'\n'
  # Choices that --help lists (--display terminal|window|headless, the kinds of
  # --converter sim|none|serial[:GERÄT]) are in the option's tag.
  local option value alternative choice tag
  local -a alternatives
  while read -r option value; do
    [[ $value == *'|'* ]] || continue
    tag=$(section OPTIONS <"$page" | tags | sed 's/\\-/-/g' |
      grep -E -- "(^|[^a-z0-9-])${option}([^a-z0-9-]|$)" || true)
    IFS='|' read -ra alternatives <<<"$value"
    for alternative in "${alternatives[@]}"; do
      choice=$(grep -oE '^[a-z0-9]+' <<<"$alternative") || continue
      grep -qE "(^|[^a-z0-9])${choice}([^a-z0-9]|$)" <<<"$tag" ||
        report+="the item of $option lacks the choice $choice"$'\n'
    done
  done < <(grep -oE -- '--[a-z0-9]+(-[a-z0-9]+)* [^ ]+' <<<"$help")
  # The Alt keys that --help lists are the items of KEYS, and the other way round.
  local keys_help keys_page
  keys_help=$(grep -oE 'Alt-[A-Z]' <<<"$help" | sort -u)
  keys_page=$(section KEYS <"$page" | tags | grep -oE 'Alt\\-[A-Z]' | sed 's/\\-/-/' | sort -u)
  if [ -n "$keys_help" ]; then
    m=$(missing "$keys_help" "$keys_page")
    [ -z "$m" ] || report+=$'keys of --help without an item in KEYS:\n'"$m"$'\n'
    m=$(missing "$keys_page" "$keys_help")
    [ -z "$m" ] || report+=$'items in KEYS that --help does not name:\n'"$m"$'\n'
  fi
  [ -z "$report" ] || fail "$page and $program --help differ:"$'\n'"$report"
}

check_version() {
  local program=$1 page=$2 version=$3 th shown
  th=$(grep -m1 '^\.TH ' "$page") || fail "$page has no .TH line"
  grep -qF "\"orvenka $version\"" <<<"$th" || fail "$page: .TH names another version: $th"
  shown=$("$program" --version) || fail "$program --version failed"
  [[ $shown == "orvenka $version "* || $shown == "orvenka $version" ]] ||
    fail "$program --version shows '$shown', not orvenka $version"
}

case "${1:-}" in
  groff) check_groff "$2" ;;
  options) check_options "$2" "$3" ;;
  version) check_version "$2" "$3" "$4" ;;
  *) fail "usage: check-manual-page.sh groff PAGE | options PROGRAM PAGE | version PROGRAM PAGE VERSION" ;;
esac
