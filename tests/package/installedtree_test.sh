#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of a build folder, unpacks it into a throw-away
# root and checks the installed tree: the programs answer, tarvik-cli uploads
# through the installed library to the installed kardo-sim, the ADIF type is
# known to the installed MIME database, and the desktop entry, the AppStream
# metadata and the package itself pass their validators.
#   installedtree_test.sh CPACK BUILD_DIR VERSION MIMETYPE_PROBE FIXTURE
set -euo pipefail
cpack=$1 build=$2 version=$3 probe=$4 fixture=$5

work=$(mktemp -d)
sim_pid=
cleanup() {
  if [[ -n $sim_pid ]]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
expect_equal() { # WHAT EXPECTED ACTUAL
  if [[ $2 == "$3" ]]; then echo "ok: $1"; else fail "$1: expected \"$2\", got \"$3\""; fi
}

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/tarvik_*_amd64.deb)
deb=${debs[0]}
expect_equal "package file name" "tarvik_${version}-1_amd64.deb" "$(basename "$deb")"
root=$work/root
dpkg-deb -x "$deb" "$root"

for file in libTelvane.so libTelvaneCore.so; do
  [[ -f $root/usr/lib/tarvik/$file ]] && echo "ok: usr/lib/tarvik/$file is installed" || fail "usr/lib/tarvik/$file is missing"
done

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6svg6 libqt6widgets6 libsodium23 libc6; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] && echo "ok: Depends names $needed" || fail "Depends lacks $needed: $depends"
done

# --version must answer where no display can be opened.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
expect_equal "tarvik --version" "Tarvik $version" "$("${no_display[@]}" "$root/usr/bin/tarvik" --version 2>&1)"
expect_equal "tarvik-cli --version" "tarvik-cli $version" "$("$root/usr/bin/tarvik-cli" --version 2>&1)"
[[ ! -e $root/usr/bin/Tarvik ]] && echo "ok: no upper-case program" || fail "usr/bin/Tarvik is installed"

states=$("$root/usr/bin/tarvik-cli" check "$fixture" | grep -o '"states": \[[^]]*\]')
expect_equal "tarvik-cli check" '"states": ["VVVVVVV", "VVVVVVV"]' "$states"

# The upload loads libTelvane.so from ../lib/tarvik beside the installed
# tarvik-cli; settings and keys go to the throw-away folder.
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkfifo "$work/sim"
"$root/usr/bin/kardo-sim" --listen 127.0.0.1:0 >"$work/sim" 2>&1 &
sim_pid=$!
exec 3<"$work/sim"
first=
IFS= read -r -t 10 first <&3 || true
cat <&3 >/dev/null &
if [[ $first != "kardo-sim listening on 127.0.0.1:"* ]]; then
  fail "installed kardo-sim did not start: $first"
else
  printf 'kardo-demo\n' >"$work/password"
  upload() {
    TELVANE_SERVICE_HOST=${first##* } "$root/usr/bin/tarvik-cli" upload "$fixture" --user N0CALL \
      --password-file "$work/password" --interval-ms 0 --json 2>"$work/upload.err"
  }
  if table=$(upload); then
    statuses=$(grep -o '"OK"\]' <<<"$table" | wc -l)
    expect_equal "rows stored through the installed library" 2 "$statuses"
  else
    fail "upload through the installed library: $(cat "$work/upload.err")"
  fi
  mv "$root/usr/lib/tarvik/libTelvane.so" "$work/"
  if upload >/dev/null; then
    fail "the upload succeeded without the installed library"
  else
    grep -q "the library could not be loaded" "$work/upload.err" \
      && echo "ok: without the installed library the upload cannot load it" \
      || fail "no load error without the library: $(cat "$work/upload.err")"
  fi
  mv "$work/libTelvane.so" "$root/usr/lib/tarvik/"
  mv "$root/usr/lib/tarvik/libTelvaneCore.so" "$work/"
  if upload >/dev/null; then
    fail "the upload succeeded without the installed library's core"
  else
    grep -q "the library could not be loaded" "$work/upload.err" \
      && echo "ok: without the library's core the upload cannot load the library" \
      || fail "no load error without the library's core: $(cat "$work/upload.err")"
  fi
  mv "$work/libTelvaneCore.so" "$root/usr/lib/tarvik/"
fi

# The file type from the installed MIME database, as the desktop sees it.
XDG_DATA_DIRS=$root/usr/share update-mime-database "$root/usr/share/mime"
mkdir -p "$work/empty"
cp "$fixture" "$work/log.adif"
for file in "$fixture" "$work/log.adif"; do
  expect_equal "type of $(basename "$file")" application/x-adif \
    "$(XDG_DATA_HOME=$work/empty XDG_DATA_DIRS=$root/usr/share:/usr/share "$probe" "$file")"
done
if [[ ! -e /usr/share/mime/packages/tarvik.xml ]]; then
  # Without the package the header's first word makes the log AAC audio.
  expect_equal "type without the package" audio/aac \
    "$(XDG_DATA_HOME=$work/empty XDG_DATA_DIRS=/usr/share "$probe" "$fixture")"
fi

desktop-file-validate "$root/usr/share/applications/tarvik.desktop" && echo "ok: desktop entry" \
  || fail "desktop-file-validate"
grep -qx 'Exec=tarvik %F' "$root/usr/share/applications/tarvik.desktop" \
  && grep -qx 'MimeType=application/x-adif;' "$root/usr/share/applications/tarvik.desktop" \
  && echo "ok: the entry opens ADIF logs" || fail "the desktop entry does not open ADIF logs with tarvik"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >"$work/appstream.log" 2>&1 \
  && echo "ok: AppStream metadata" || { cat "$work/appstream.log"; fail "appstreamcli validate"; }
for page in tarvik tarvik-cli kardo-sim; do
  [[ -s $root/usr/share/man/man1/$page.1.gz ]] && echo "ok: manual page $page" || fail "no manual page $page"
done

# Two warnings stay: CPack calls ldconfig for any library under /usr/lib,
# and the first changelog entry closes no Debian bug.
if lintian --fail-on error,warning --suppress-tags maintscript-calls-ldconfig,initial-upload-closes-no-bugs \
  "$deb" >"$work/lintian.log" 2>&1; then
  echo "ok: lintian"
else
  cat "$work/lintian.log"
  fail "lintian"
fi

echo "$failures failed"
[[ $failures -eq 0 ]]
