#!/bin/bash
# Start-up to the first picture on the screen: brisu against feh, on the same photo (1680 x
# 1050, camera-like grain, quality 92) on the same X server (Xvfb 1920 x 1080 with openbox).
#
#   bench/startup_compare.sh [BUILD_DIR] [RUNS] [BASELINE_BUILD_DIR]
#
# With a baseline build (another checkout's build folder) its program takes its turn too.
# The whole run is on a private session bus (as on a desktop: the show registers its
# remote control and keeps the screen saver off through it).
# first_frame (bench/first_frame.c) starts each program and reads the centre of the screen
# every 0.2 ms until it shows the photo's centre as that program shows it in the end
# (calibrated once per program), so both are timed the same way, from the fork to the
# frame on the screen. The programs take turns run by run, in an order that turns too.
# Prints the median, the fastest
# and the slowest of each, and the ratio of the medians; the machine's load with it.
# brisu plays the photo by hand with no effect and no captions; feh shows it full-screen.
set -euo pipefail
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  exec dbus-run-session -- "$0" "$@"
fi
BUILD=$(realpath "${1:-build}")
RUNS=${2:-15}
BASELINE=${3:+$(realpath "$3")}
WORK=${BRISU_BENCH_DIR:-/tmp/brisu-startup}
DISPLAY_NUMBER=${BRISU_BENCH_DISPLAY:-123}
SOURCE=/usr/share/backgrounds/mate/nature/LadyBird.jpg
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$WORK"
cd "$WORK"

cc -O2 -o first_frame "$HERE/first_frame.c" -lX11
[ -f photo.jpg ] || convert "$SOURCE" -resize '1680x1050!' -attenuate 1.0 +noise Gaussian -quality 92 photo.jpg

# A program folder: a copy of the program (which finds its folder from its own path) with
# the plug-ins, skin and palette of the build beside it, and settings of its own.
make_folder() {
  rm -rf "$2" && mkdir "$2"
  cp "$1/bin/brisu" "$2/"
  for f in "$1"/bin/wbq*.so "$1"/bin/brisu*.so "$1/bin/Palette.map" "$1/bin/Resource"; do
    [ -e "$f" ] && ln -s "$f" "$2/"
  done
  return 0
}
make_folder "$BUILD" program
[ -n "$BASELINE" ] && make_folder "$BASELINE" baseline
cat > settings.ini <<'EOF'
[Mode]
PlaySpeed=3
[Show Text]
WannaShowTitle=0
WannaShowDate=0
WannaShowMemo=0
[Background]
SoundPath=
[Effect]
InEffect=0
OutEffect=0
EOF

export DISPLAY=:$DISPLAY_NUMBER
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -br -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $WM $XVFB 2>/dev/null || true' EXIT
sleep 1
openbox >/dev/null 2>&1 &
WM=$!
sleep 1

runtime=$(mktemp -d)
chmod 700 "$runtime"
# brisu FOLDER first_frame-options
brisu_in() {
  local folder=$1
  shift
  cp settings.ini "$folder/Brisu.ini"
  XDG_RUNTIME_DIR=$runtime SDL_AUDIODRIVER=dummy ./first_frame "$@" -- "$folder/brisu" "$WORK/photo.jpg"
}
brisu() { brisu_in program "$@"; }
baseline() { brisu_in baseline "$@"; }
feh_() { ./first_frame "$@" -- feh -F --hide-pointer "$WORK/photo.jpg"; }

# Each program's own rendering of the photo's centre, once it has settled.
colour_of() { "$@" -t 3000 -k | sed 's/.*mean=//'; }
BRISU_COLOUR=$(colour_of brisu)
FEH_COLOUR=$(colour_of feh_)
BASE_COLOUR=$([ -n "$BASELINE" ] && colour_of baseline || echo none)
echo "centre colour: brisu $BRISU_COLOUR, feh $FEH_COLOUR, baseline $BASE_COLOUR"
echo "load before: $(uptime | sed 's/.*load average: //')"

: > times.txt
# The order turns run by run: the program that starts right after another has ended
# shares the machine with that one's ending (some 10 ms here), so none is always first.
programs=(brisu feh)
[ -n "$BASELINE" ] && programs+=(baseline)
run_one() {
  case $1 in
    brisu) echo "brisu $(brisu -c "$BRISU_COLOUR" -t 5000 -k)" ;;
    feh) echo "feh $(feh_ -c "$FEH_COLOUR" -t 5000 -k)" ;;
    baseline) echo "baseline $(baseline -c "$BASE_COLOUR" -t 5000 -k)" ;;
  esac
}
for run in $(seq "$RUNS"); do
  n=${#programs[@]}
  for k in $(seq 0 $((n - 1))); do
    run_one "${programs[$(((run + k) % n))]}" >> times.txt
  done
  sleep 0.2
done

echo "load after: $(uptime | sed 's/.*load average: //')"
python3 - times.txt <<'EOF'
import re, statistics, sys
runs = {}
for line in open(sys.argv[1]):
    name, rest = line.split(' ', 1)
    shown = float(re.search(r'shown=(-?[0-9.]+)', rest).group(1))
    changed = float(re.search(r'changed=(-?[0-9.]+)', rest).group(1))
    runs.setdefault(name, []).append((shown, changed))
print('| program | runs | first picture, median ms | fastest | slowest | first change, median ms |')
print('|---|---|---|---|---|---|')
medians = {}
for name, values in runs.items():
    shown = sorted(s for s, _ in values if s >= 0)
    changed = sorted(c for _, c in values if c >= 0)
    medians[name] = statistics.median(shown) if shown else float('nan')
    print(f'| {name} | {len(shown)} of {len(values)} | {medians[name]:.1f} | {shown[0]:.1f} | {shown[-1]:.1f} | '
          f'{statistics.median(changed):.1f} |')
print()
for name in ('brisu', 'baseline'):
    if name in medians and 'feh' in medians:
        print(f'{name} / feh (medians): {medians[name] / medians["feh"]:.2f}')
EOF
