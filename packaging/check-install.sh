#!/usr/bin/env bash
# Checks of the installed program:
#   check-install.sh destdir BUILD_DIR
#       cmake --install of BUILD_DIR into a temporary DESTDIR under /usr/local
#   check-install.sh make-install
#       make install PREFIX=/opt/orvenka DESTDIR=a temporary folder, in this source tree
#   check-install.sh package
#       make package, then the package's files, lintian (no errors), dpkg -i, the installed
#       program, dpkg -r
# Each checks that every file is where the install list says and nothing else is installed,
# runs the installed program's --version and a short headless script, finds the manual page
# and completes with the installed completion. The version and whether the window is built
# (desktop entry and icons) come from the build's CMake cache. The machine is left as it
# was, also when a check fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  printf 'check-install: %s\n' "$*" >&2
  exit 1
}

work=$(mktemp -d)
cleanup_package=""
cleanup_pids=()
cleanup() {
  local pid
  for pid in "${cleanup_pids[@]}"; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  if [ -n "$cleanup_package" ]; then
    $sudo dpkg -r "$cleanup_package" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# The files an install puts under PREFIX, one a line, sorted. $1: "plain" or "package" (the
# manual page and changelog compressed), $2: WITH_WINDOW, $3: the source folder.
install_list() {
  local layout=$1 with_window=$2 source=$3
  {
    echo bin/orvenka
    # The modules of the hosts loaded when asked for (the build's list).
    [ -z "$modules" ] || printf '%s\n' "${modules//;/$'\n'}"
    echo lib/systemd/system/orvenka@.service
    echo share/bash-completion/completions/orvenka
    echo share/doc/orvenka/README.md
    echo share/doc/orvenka/copyright
    [ ! -e "$source/docs/architecture.md" ] || echo share/doc/orvenka/architecture.md
    if [ "$layout" = package ]; then
      echo share/doc/orvenka/changelog.gz
      echo share/lintian/overrides/orvenka
      echo share/man/man1/orvenka.1.gz
    else
      echo share/man/man1/orvenka.1
    fi
    if [ "$with_window" = 1 ]; then
      echo share/applications/orvenka.desktop
      for size in 32 48 64 128 256; do
        echo "share/icons/hicolor/${size}x${size}/apps/orvenka.png"
      done
    fi
  } | LC_ALL=C sort
}

# Compares the files found ($1, one a line) with the list ($2).
compare_lists() {
  local found=$1 wanted=$2 report=""
  local m
  m=$(comm -23 <(printf '%s\n' "$wanted") <(printf '%s\n' "$found") | sed '/^$/d; s/^/  /')
  [ -z "$m" ] || report+=$'missing:\n'"$m"$'\n'
  m=$(comm -13 <(printf '%s\n' "$wanted") <(printf '%s\n' "$found") | sed '/^$/d; s/^/  /')
  [ -z "$m" ] || report+=$'installed but not in the list:\n'"$m"$'\n'
  [ -z "$report" ] || fail "the installed files differ from the list:"$'\n'"$report"
}

# Width and height of a PNG, from its IHDR chunk.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d\n", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

# The installed program in $1 (bin folder) runs: --version, and a headless run that samples,
# writes its data file, records and takes a snapshot.
check_program() {
  local bin=$1 version=$2 shown run=$work/run
  shown=$("$bin/orvenka" --version) || fail "$bin/orvenka --version failed"
  [[ $shown == "orvenka $version "* ]] || fail "$bin/orvenka --version shows '$shown'"
  mkdir -p "$run"
  printf '%s\n' 'key alt-s alt-e' 'wait 3m' 'snapshot readout' 'key alt-p' 'quit' >"$run/demo.script"
  (cd "$run" && "$bin/orvenka" --script demo.script --clock 09:59:30 --record demo.csv \
    --sim 1=const:2.5) || fail "the headless run of $bin/orvenka failed"
  grep -q 'Kanal1: 2.5000000000 Volt' "$run/readout.txt" ||
    fail "the headless snapshot lacks the channel 1 line:"$'\n'"$(cat "$run/readout.txt")"
  [ -s "$run/Orvenka.dat" ] || fail "the headless run wrote no Orvenka.dat"
  [ "$(wc -l <"$run/demo.csv")" -eq 5 ] || fail "the recording has not 4 samples:"$'\n'"$(cat "$run/demo.csv")"
  rm -rf "$run"
}

# Runs the entry's Exec line with the installed program on a private Xvfb: the window must
# stay open until SIGTERM, which closes it and ends the program with 128 + 15.
launch_desktop_entry() {
  local entry=$1 bin=$2
  if ! command -v Xvfb >/dev/null; then
    echo "check-install: no Xvfb: the desktop entry's window is not started" >&2
    return
  fi
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
  local xvfb=$!
  cleanup_pids+=("$xvfb")
  local i
  for ((i = 0; i < 100; i++)); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  local exec status
  exec=$(sed -n 's/^Exec=//p' "$entry")
  # In a sanitizer build, LeakSanitizer would count what libdbus and the X drivers keep until
  # the end of the process; our own code's leaks are the test suite's to find.
  # shellcheck disable=SC2086
  DISPLAY=:$(cat "$work/display") PATH=$bin:$PATH ASAN_OPTIONS=detect_leaks=0 \
    $exec </dev/null 2>"$work/window.log" &
  local program=$!
  cleanup_pids+=("$program")
  sleep 1.5
  kill -0 "$program" 2>/dev/null ||
    fail "'$exec' from the desktop entry did not stay open: $(cat "$work/window.log")"
  if command -v xwininfo >/dev/null; then
    xwininfo -display ":$(cat "$work/display")" -root -tree | grep -q '"Orvenka"' ||
      fail "'$exec' from the desktop entry shows no window \"Orvenka\" on the X display"
  fi
  kill -TERM "$program"
  status=0
  wait "$program" || status=$?
  [ "$status" -eq 143 ] || fail "'$exec' ended with status $status after SIGTERM: $(cat "$work/window.log")"
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null || true
}

# The installed desktop entry starts the installed program's window, with an icon of each size.
check_desktop() {
  local root=$1 prefix=$2
  local entry=$root$prefix/share/applications/orvenka.desktop
  grep -qx 'Exec=orvenka --display window' "$entry" || fail "$entry: no Exec of the window"
  grep -qx 'Icon=orvenka' "$entry" || fail "$entry: no Icon=orvenka"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
  fi
  launch_desktop_entry "$entry" "$root$prefix/bin"
  local size
  for size in 32 48 64 128 256; do
    [ "$(png_size "$root$prefix/share/icons/hicolor/${size}x${size}/apps/orvenka.png")" = "${size}x${size}" ] ||
      fail "the ${size}x${size} icon has another size"
  done
}

# Checks a tree installed under $root$prefix.
check_tree() {
  local root=$1 prefix=$2 layout=$3 with_window=$4 source=$5 version=$6
  local found
  found=$(cd "$root$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
  [ -z "$(cd "$root" && find . \( -type f -o -type l \) | grep -v "^\.$prefix/" || true)" ] ||
    fail "files installed outside $prefix"
  compare_lists "$found" "$(install_list "$layout" "$with_window" "$source")"
  check_program "$root$prefix/bin" "$version"
  local page=$root$prefix/share/man/man1/orvenka.1
  [ "$layout" = package ] && page+=.gz
  [ "$(MANPATH=$root$prefix/share/man man -w orvenka)" = "$page" ] ||
    fail "man -w does not find $page"
  # Without bash-completion the completion cannot be run (check-completion.sh exits 77): the
  # install is checked without it, and the line says so.
  local completed=0
  "$here/check-completion.sh" "$root$prefix/share/bash-completion/completions/orvenka" \
    "$root$prefix/bin" >/dev/null 2>"$work/completion.err" || completed=$?
  case "$completed" in
    0) ;;
    77) echo "check-install: $(cat "$work/completion.err"): the installed completion is not run" >&2 ;;
    *) fail "the installed completion fails its checks:"$'\n'"$(cat "$work/completion.err")" ;;
  esac
  grep -q "^ExecStart=$prefix/bin/orvenka --service " \
    "$root$prefix/lib/systemd/system/orvenka@.service" ||
    fail "the service's unit does not start $prefix/bin/orvenka"
  [ "$with_window" = 0 ] || check_desktop "$root" "$prefix"
}

# A value of the build's CMake cache: $1 the build folder, $2 the variable.
cached() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

source=$(cd "$here/.." && pwd)
mode=${1:-}
modules=""
case "$mode" in
  destdir)
    build=$2
    layout=plain
    [ "$(cached "$build" ORVENKA_PACKAGE)" = ON ] && layout=package
    modules=$(cached "$build" ORVENKA_INSTALLED_MODULES)
    DESTDIR=$work/root cmake --install "$build" --prefix /usr/local >/dev/null
    check_tree "$work/root" /usr/local "$layout" "$(cached "$build" ORVENKA_WINDOW_BUILT)" \
      "$(cached "$build" CMAKE_HOME_DIRECTORY)" "$(cached "$build" CMAKE_PROJECT_VERSION)"
    ;;
  make-install)
    make -C "$source" install PREFIX=/opt/orvenka DESTDIR="$work/root" >/dev/null
    build=$source/build/release
    modules=$(cached "$build" ORVENKA_INSTALLED_MODULES)
    check_tree "$work/root" /opt/orvenka plain "$(cached "$build" ORVENKA_WINDOW_BUILT)" \
      "$source" "$(cached "$build" CMAKE_PROJECT_VERSION)"
    ;;
  package)
    make -C "$source" package ${CMAKE_FLAGS:+CMAKE_FLAGS="$CMAKE_FLAGS"} >/dev/null
    build=$source/build/package
    version=$(cached "$build" CMAKE_PROJECT_VERSION)
    with_window=$(cached "$build" ORVENKA_WINDOW_BUILT)
    modules=$(cached "$build" ORVENKA_INSTALLED_MODULES)
    deb=$build/orvenka_${version}_$(dpkg --print-architecture).deb
    [ -f "$deb" ] || fail "make package made no $deb"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$deb: another version"
    [ -n "$(dpkg-deb -f "$deb" Depends)" ] || fail "$deb: no dependencies"
    # libpng and zlib are opened on first use, not linked: the package still depends on them.
    for opened in libpng zlib; do
      dpkg-deb -f "$deb" Depends | grep -q "$opened" ||
        fail "$deb does not depend on $opened: $(dpkg-deb -f "$deb" Depends)"
    done
    # The modules' libraries are suggested only: an install pulls in no SDL2, libmosquitto or libftdi.
    ! dpkg-deb -f "$deb" Depends | grep -Eq 'libsdl2|libmosquitto|libchafa|libglib|libssl|libftdi|libusb' ||
      fail "$deb depends on a library only a module uses: $(dpkg-deb -f "$deb" Depends)"
    # The package's files, unpacked as dpkg would put them under /usr.
    dpkg-deb -x "$deb" "$work/root"
    check_tree "$work/root" /usr package "$with_window" "$source" "$version"
    zcat "$work/root/usr/share/doc/orvenka/changelog.gz" | head -1 | grep -q "^orvenka ($version)" ||
      fail "the changelog's first entry is not version $version"
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
      "$work/root/usr/share/doc/orvenka/copyright" || fail "the copyright file is not machine-readable"
    # lintian: no errors (warnings are listed, not fatal).
    if command -v lintian >/dev/null; then
      lintian --fail-on error "$deb" || fail "lintian reports errors in $deb"
    else
      echo "check-install: lintian is not installed (Debian package lintian): $deb is not checked by it" >&2
    fi
    # Installed on this machine, then removed again.
    if dpkg-query -W -f='${Status}' orvenka 2>/dev/null | grep -q 'install ok installed'; then
      fail "a package orvenka is installed already; not touching it"
    fi
    cleanup_package=orvenka
    $sudo dpkg -i "$deb" >/dev/null || fail "dpkg -i $deb failed"
    dpkg -L orvenka | grep -qx /usr/bin/orvenka || fail "the package has no /usr/bin/orvenka"
    shown=$(/usr/bin/orvenka --version)
    [[ $shown == "orvenka $version "* ]] || fail "the installed orvenka shows '$shown'"
    man -aw orvenka | grep -qx /usr/share/man/man1/orvenka.1.gz ||
      fail "man -w orvenka does not find the package's page: $(man -aw orvenka 2>&1)"
    man /usr/share/man/man1/orvenka.1.gz 2>/dev/null | grep -q 'data logger' ||
      fail "man does not show the package's page"
    $sudo dpkg -r orvenka >/dev/null || fail "dpkg -r orvenka failed"
    cleanup_package=""
    ! dpkg-query -W -f='${Status}' orvenka 2>/dev/null | grep -q 'install ok installed' ||
      fail "orvenka is still installed after dpkg -r"
    [ ! -e /usr/bin/orvenka ] || fail "/usr/bin/orvenka is left after dpkg -r"
    ;;
  *)
    fail "usage: check-install.sh destdir BUILD_DIR | make-install | package"
    ;;
esac
echo "check-install $mode: passed"
