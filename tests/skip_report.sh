#!/usr/bin/env bash
# The skipped tests of the last ctest run and why each was skipped, for the end of `make test`:
#   skip_report.sh CTEST_OUTPUT BUILD_DIR
# CTEST_OUTPUT is what ctest printed (its list "The following tests did not run"), the reasons
# come from the tests' own output in BUILD_DIR/Testing/Temporary/LastTest.log: a GoogleTest skip's
# message (the lines after "FILE:LINE: Skipped"), or a script's lines before it exited with the
# skip code. A skip that gives no reason is a fault of the test: the report names it and exits 1.
set -uo pipefail
output=$1
log=$2/Testing/Temporary/LastTest.log

names=$(sed -n '/^The following tests did not run:/,/^[^[:space:]]/{
  s/^[[:space:]]*[0-9]* - \(.*\) (\(Skipped\|Disabled\|Not Run\))$/\1/p
}' "$output")
[ -n "$names" ] || exit 0
[ -r "$log" ] || { echo "skip_report: no $log" >&2; exit 1; }

echo "Skipped, and why:"
# One line per skipped test: its name, then its reason in one line.
awk -v names="$names" '
  BEGIN {
    n = split(names, list, "\n")
    for (i = 1; i <= n; i++) wanted[list[i]] = 1
  }
  # "N/M Testing: NAME", with "  # GetParam() = ..." after the name of a parameterised test.
  /^[0-9]+\/[0-9]+ Testing: / {
    name = $0
    sub(/^[0-9]+\/[0-9]+ Testing: /, "", name)
    sub(/  # GetParam\(\) = .*$/, "", name)
    current = (name in wanted) ? name : ""
    inOutput = 0; gtest = 0; why = ""; plain = ""
    next
  }
  current == "" { next }
  # The output stands between a line of dashes after "Output:" and "<end of output>".
  /^Output:$/ { inOutput = 1; getline; next }
  inOutput && /^<end of output>$/ {
    reason = gtest ? why : plain
    gsub(/^ +| +$/, "", reason)
    if (reason == "") { reason = "(no reason given)"; missing++ }
    printf "  %s: %s\n", current, reason
    delete wanted[current]
    current = ""; inOutput = 0
    next
  }
  !inOutput { next }
  /: Skipped$/ { gtest = 1; collecting = 1; next }
  /^\[  SKIPPED \]/ { collecting = 0; next }
  collecting { why = (why == "" ? $0 : why "; " $0); next }
  !gtest && NF { plain = (plain == "" ? $0 : plain "; " $0) }
  END {
    for (name in wanted) { printf "  %s: (no output found)\n", name; missing++ }
    exit missing > 0
  }
' "$log"
status=$?
[ "$status" -eq 0 ] || echo "skip_report: a skipped test above gives no reason" >&2
exit "$status"
