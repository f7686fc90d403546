#!/usr/bin/env bash
# Checks the bash completion as bash runs it: sources bash-completion and the script, sets
# COMP_WORDS, COMP_CWORD, COMP_LINE and COMP_POINT as readline would for a typed line, calls the
# completion function and compares COMPREPLY with what the line must offer.
#   check-completion.sh SCRIPT PROGRAM_DIR
# Exits 77 (skipped) where bash-completion is not installed.
set -uo pipefail
script=$1
program_dir=$(cd "$2" && pwd) || exit 1

framework=""
for f in /usr/share/bash-completion/bash_completion /etc/bash_completion; do
  [ -r "$f" ] && framework=$f && break
done
if [ -z "$framework" ]; then
  echo "bash-completion is not installed: skipped" >&2
  exit 77
fi
[ -x "$program_dir/orvenka" ] || { echo "no orvenka in $program_dir" >&2; exit 1; }

# bash-completion reads unset variables; it is sourced before -u counts.
set +u
# shellcheck disable=SC1090
source "$framework"
# shellcheck disable=SC1090
source "$script"
PATH=$program_dir:$PATH

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/runs" "$work/runs/old"
touch "$work/akku.csv" "$work/runs/demo.script"
cd "$work" || exit 1

# Splits a typed line into words as readline does: blanks separate words, and every run of
# COMP_WORDBREAKS characters other than blanks (here ':' and '=') is a word of its own.
split_line() {
  local line=$1 word="" c i breaks=${COMP_WORDBREAKS//[[:space:]]/}
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $c == " " ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      word=""
    elif [[ $breaks == *"$c"* ]]; then
      if [[ -n $word && $breaks != *"${word: -1}"* ]]; then
        COMP_WORDS+=("$word")
        word=""
      fi
      word+=$c
    else
      if [[ -n $word && $breaks == *"${word: -1}"* ]]; then
        COMP_WORDS+=("$word")
        word=""
      fi
      word+=$c
    fi
  done
  COMP_WORDS+=("$word")  # the word under the cursor, empty after a blank
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
}

failures=0
# expect LINE WORD...: completing LINE offers exactly WORD... (in any order).
expect() {
  local line=$1
  shift
  split_line "$line"
  COMPREPLY=()
  _orvenka
  local got want
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort)
  want=$(printf '%s\n' "$@" | sed '/^$/d' | LC_ALL=C sort)
  if [[ $got != "$want" ]]; then
    printf 'completing "%s":\n  offered: %s\n  wanted:  %s\n' "$line" \
      "$(echo $got)" "$(echo $want)" >&2
    failures=$((failures + 1))
  fi
}

# expect_includes LINE WORD...: completing LINE offers at least WORD... (the program may have
# more kinds than these).
expect_includes() {
  local line=$1 word
  shift
  split_line "$line"
  COMPREPLY=()
  _orvenka
  for word in "$@"; do
    if ! printf '%s\n' "${COMPREPLY[@]}" | grep -qxF -- "$word"; then
      printf 'completing "%s": %s is not offered (offered: %s)\n' "$line" "$word" \
        "$(echo "${COMPREPLY[@]}")" >&2
      failures=$((failures + 1))
    fi
  done
}

# The options, from the program's own --help.
options=$(orvenka --help | grep -oE -- '--[a-z0-9]+(-[a-z0-9]+)*' | LC_ALL=C sort -u) || exit 1
# shellcheck disable=SC2086
expect "orvenka " $options
# shellcheck disable=SC2086
expect "orvenka --" $options
expect "orvenka --di" --display
expect "orvenka --s" --script --service --sim --size --snapshot-dir
expect "orvenka --display " terminal window headless
expect "orvenka --display h" headless
expect "orvenka --display=w" window
expect "orvenka --record akku.csv --display t" terminal

# --converter: the kinds, and serial:DEVICE for every serial device present.
devices=()
for d in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM*; do
  [[ -c $d ]] && devices+=("$d")
done
serial=()
for d in "${devices[@]}"; do serial+=("serial:$d"); done
expect_includes "orvenka --converter " sim none serial "${serial[@]}"
expect "orvenka --converter n" none
if [[ -c /dev/ttyS0 ]]; then
  # After "serial:" readline replaces only the device, the part after the colon.
  tty_s=()
  for d in "${devices[@]}"; do [[ $d == /dev/ttyS* ]] && tty_s+=("$d"); done
  expect "orvenka --converter serial:/dev/ttyS" "${tty_s[@]}"
  expect "orvenka --converter=serial:/dev/ttyS0" /dev/ttyS0 $(printf '%s\n' "${tty_s[@]}" | grep '^/dev/ttyS0.')
fi

# File names where a file is taken, folders where a folder is.
expect "orvenka --record " akku.csv runs
expect "orvenka --record a" akku.csv
expect "orvenka --script runs/" runs/demo.script runs/old
expect "orvenka --snapshot-dir " runs
expect "orvenka --snapshot-dir runs/" runs/old

# --sim: a channel, then the kinds of signal; after a comma the next channel.
expect "orvenka --sim " 1= 2= 3= 4= 5= 6= 7= 8=
expect "orvenka --sim 2=" const: sine: ramp: noise: battery
expect "orvenka --sim 1=b" battery
expect "orvenka --sim 1=const:2.5,3=r" ramp:

# No value to offer for a time of day; nothing after an option that takes none.
expect "orvenka --clock "
expect "orvenka --version --"  $options

# The completion follows the help of the program it completes: a program whose help has
# values of every form (a kind with a file, two files after one option, a flag, a URL).
mkdir "$work/other"
cat >"$work/other/orvenka" <<'HELP'
#!/bin/sh
cat <<'TEXT'
Aufruf: orvenka [--display terminal|window|headless]
               [--converter sim|none|serial[:GERÄT]|replay:DATEI.csv]
               [--graphics auto|kitty|sixel|cells|blocks] [--options DATEI] [--alarm]
               [--publish mqtt[s]://[BENUTZER@]RECHNER[:PORT]/TOPIC] [--help]
       orvenka --render DATEI.csv BILD.png [--options DATEI]
TEXT
HELP
chmod +x "$work/other/orvenka"
touch "$work/runs/akku.csv" "$work/runs/plot.png" "$work/runs/notes.txt"
PATH=$work/other:$PATH
expect "orvenka --" --alarm --converter --display --graphics --help --options --publish --render
expect "orvenka --graphics s" sixel
expect "orvenka --graphics=c" cells
expect "orvenka --converter r" replay:
expect "orvenka --converter replay:runs/" runs/akku.csv runs/old
expect "orvenka --converter=replay:runs/a" runs/akku.csv
expect "orvenka --render runs/" runs/akku.csv runs/old
expect "orvenka --render runs/akku.csv runs/" runs/plot.png runs/old
expect "orvenka --render runs/akku.csv runs/plot.png --o" --options
expect "orvenka --options runs/n" runs/notes.txt
expect "orvenka --alarm --d" --display
expect "orvenka --publish " mqtt:// mqtts://
expect "orvenka --publish mqtts" mqtts://
expect "orvenka --publish mqtt://broker/"
PATH=$program_dir:${PATH#"$work/other:"}

if ((failures > 0)); then
  echo "$failures completion checks failed" >&2
  exit 1
fi
echo "completion checks passed"
