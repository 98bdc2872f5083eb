#!/bin/bash
# The Debian package, made from this build into a scratch folder and unpacked into a scratch
# root (dpkg-deb -x; nothing is installed on the machine): the layout, the programs run from
# there, the desktop entry and AppStream data valid, lintian without errors.
# Usage: package_test.sh BUILD_DIR VERSION
set -u
build=$1 version=$2
work=$(mktemp -d) || exit 1
xvfb=
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; status=1; }
status=0

# The package, as `cmake --build build --target package` makes it, but into the scratch folder.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1
fi
deb="$work/out/brisu_${version}_amd64.deb"
[ -f "$deb" ] || { ls "$work/out"; echo "FAIL: no $deb"; exit 1; }

info=$(dpkg-deb -f "$deb" Package Version Architecture Depends Recommends)
echo "$info" | grep -q '^Depends: .*libqt6widgets6' || fail "Depends does not name the Qt libraries: $info"
# The formats' libraries and SDL are linked by the plug-ins alone (loaded when first needed),
# and the package depends on them all the same.
for library in libsdl2-mixer libheif1 libjxl0 libraw20 libtiff6 libwebp7 libgif7 libpng16 libturbojpeg0; do
  echo "$info" | grep -q "^Depends: .*$library" || fail "Depends does not name $library: $info"
done
echo "$info" | grep -q '^Recommends: .*soundfont' || fail "Recommends no soundfont: $info"
echo "$info" | grep -q '^Recommends: .*fonts-comic-neue' || fail "Recommends not the captions' font: $info"
control=$(dpkg-deb -I "$deb")
echo "$control" | grep -Eq '^ +(postinst|postrm|preinst|prerm) ' && fail "maintainer scripts in the package: $control"

root="$work/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
for f in usr/bin/brisu usr/bin/brisu-render usr/lib/brisu/brisu usr/lib/brisu/brisu-render \
         usr/lib/brisu/wbqall32.so usr/lib/brisu/wbqjpg32.so usr/lib/brisu/brisusound.so usr/lib/brisu/Palette.map usr/lib/brisu/Resource/DLG_P1.jpg \
         usr/lib/brisu/Brisu.lst usr/lib/brisu/Brisu.ini usr/lib/brisu/demo/demo.lst \
         usr/share/man/man1/brisu.1.gz usr/share/man/man1/brisu-render.1.gz \
         usr/share/applications/brisu.desktop usr/share/metainfo/io.github.brisu.Brisu.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/brisu.svg usr/share/icons/hicolor/48x48/apps/brisu.png \
         usr/share/doc/brisu/copyright usr/share/doc/brisu/changelog.gz; do
  [ -e "$root/$f" ] || fail "$f is not in the package"
done
[ "$(readlink "$root/usr/bin/brisu-render")" = ../lib/brisu/brisu-render ] || fail "usr/bin/brisu-render is not a link to the program folder"
# The installed settings name the installed demo tune, not the build's.
grep -qx 'SoundPath=/usr/lib/brisu/demo/tema.mid' "$root/usr/lib/brisu/Brisu.ini" || fail "Brisu.ini: $(cat "$root/usr/lib/brisu/Brisu.ini")"

# brisu-render through the link on the path: its plug-ins are found beside its real path.
for picture in usr/lib/brisu/Resource/DLG_P1.jpg:jpeg usr/share/icons/hicolor/48x48/apps/brisu.png:png; do
  file=${picture%%:*} decoder=${picture##*:}
  out=$("$root/usr/bin/brisu-render" info "$root/$file" 2>&1)
  case $out in *"loader=wbqall32 decoder=$decoder"*) ;; *) fail "brisu-render info $file: $out" ;; esac
done
"$root/usr/bin/brisu-render" list "$root/usr/lib/brisu/demo/demo.lst" | grep -q '"index":0' || fail "brisu-render list of the demo album"

# Man shows both pages.
for page in brisu brisu-render; do
  MANWIDTH=80 man -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 | grep -q "^       $page - " || fail "man -l $page.1.gz"
done

if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$root/usr/share/applications/brisu.desktop" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
fi
if command -v appstreamcli >/dev/null; then
  out=$(appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.brisu.Brisu.metainfo.xml" 2>&1) || fail "appstreamcli validate: $out"
fi
if command -v lintian >/dev/null; then
  out=$(lintian --allow-root "$deb" 2>&1)
  echo "$out" | grep -q '^E: ' && fail "lintian: $out"
  [ -n "$out" ] && echo "lintian: $out"
fi

# brisu /c from the scratch root on a virtual screen: the settings sheet opens, Escape
# closes it, the program ends with 0.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  exec 3>&-
  display=":$(head -n1 "$work/display")"
  [ "$display" != ":" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
  mkdir -m 700 "$work/runtime" "$work/home"
  DISPLAY=$display XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" SDL_AUDIODRIVER=dummy \
    "$root/usr/bin/brisu" /c >"$work/brisu.log" 2>&1 &
  program=$!
  window=
  for _ in $(seq 100); do
    window=$(DISPLAY=$display xdotool search --onlyvisible --name 'Impostazione di Tandiro' 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    fail "brisu /c showed no settings sheet: $(cat "$work/brisu.log")"
    kill "$program" 2>/dev/null
  else
    DISPLAY=$display xdotool windowfocus --sync "$window" key Escape 2>/dev/null
    for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$program" 2>/dev/null; then
      fail "brisu /c did not end after Escape"; kill "$program"
    fi
    wait "$program"; code=$?
    [ "$code" -eq 0 ] || fail "brisu /c ended with $code: $(cat "$work/brisu.log")"
  fi
else
  echo "Xvfb or xdotool missing: brisu /c not tried"
fi
[ $status -eq 0 ] && echo "package $deb: all checks passed"
exit $status
