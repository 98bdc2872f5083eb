#!/bin/bash
# The show on a real X server (Xvfb, 1920 x 1080, openbox), measured from outside:
#  1. a 30-step leave effect (a cross-fade to the next slide), timed by screen_watch reading the middle of
#     the screen again and again: how many changes, and from the first to the last;
#  2. idle on a slide shown by hand with no sound: the context switches of every thread
#     of the program over 10 s (/proc/PID/task/*/status);
#  3. an album of 12-megapixel HEIC photos by hand: the threads of the program while the
#     next slide is being read (one band pool, the reader), and Escape pressed 0.3 s after
#     Space (the slide has entered, the next one is being read) until the process has
#     ended, against Escape on a slide with no read under way;
#  4. brisu_input_bench (a key posted during a slide read, to the show core) on this X
#     server rather than the offscreen platform.
#
#   bench/screen_checks.sh [BUILD_DIR] [HEIC]
#
# HEIC: a 12-megapixel photo (bench/prepare_compare.sh makes photo.heic in its folder,
# the default). The program runs from a copy of the build's program folder with a
# Brisu.ini of its own, on display :BRISU_BENCH_DISPLAY (123), with its own runtime folder.
set -euo pipefail
BUILD=$(realpath "${1:-build}")
HEIC=$(realpath "${2:-/tmp/brisu-prepare-compare/photo.heic}")
WORK=${BRISU_BENCH_DIR:-/tmp/brisu-screen-checks}
NUMBER=${BRISU_BENCH_DISPLAY:-123}
rm -rf "$WORK"
mkdir -p "$WORK/prog"
cd "$WORK"
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The program folder: the programs, the plug-ins and the resources, not the tests.
for f in "$BUILD"/bin/*; do
  case $(basename "$f") in *_test|*_bench|ui_preview|instance_peer) continue ;; esac
  cp -r "$f" prog/
done
WATCH=$BUILD/bin/screen_watch

Xvfb ":$NUMBER" -screen 0 1920x1080x24 -nolisten tcp >xvfb.log 2>&1 &
XVFB=$!
export DISPLAY=":$NUMBER"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
openbox >openbox.log 2>&1 &
WM=$!
trap 'kill $WM $XVFB 2>/dev/null || true' EXIT
sleep 0.5

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

settings() {  # PlaySpeed=3: by hand; no sound, no captions; $1: the leave effect
  printf '[Mode]\nPlaySpeed=3\n[Effect]\nInEffect=0\nOutEffect=%s\nEffectSpeed=1\n[Background]\nSoundPath=\nBGColorR=0\nBGColorG=0\nBGColorB=0\n[Show Text]\nWannaShowTitle=0\nWannaShowDate=0\nWannaShowMemo=0\n' "$1" > prog/Brisu.ini
}

echo "Load at the start: $(uptime)"

# ---- 1. A 30-step cross-fade, and 2. idle on the slide ----------------------------------------
settings 1
printf '!%s\n' /usr/share/backgrounds/mate/nature/LadyBird.jpg /usr/share/backgrounds/mate/nature/Storm.jpg \
  /usr/share/backgrounds/mate/nature/Wood.jpg > effect.lst
prog/brisu /lst:"$WORK/effect.lst" >brisu.log 2>&1 &
PID=$!
sleep 3
"$WATCH" 928 508 64 64 3 > effect.txt &
W=$!
for _ in $(seq 100); do grep -q ready effect.txt && break; sleep 0.01; done
xdotool key space
wait $W
import -window root slide.png   # to look at
sleep 1
# Idle: every thread's context switches over 10 s.
snap() { for t in /proc/$PID/task/*; do echo "$(basename "$t") $(cat "$t/comm" | tr ' ' '_') $(awk '/^voluntary_ctxt_switches/{v=$2} /^nonvoluntary_ctxt_switches/{n=$2} END{print v, n}' "$t/status")"; done; }
snap > idle0.txt
sleep 10
snap > idle1.txt
xdotool key Escape
wait $PID || true

python3 - <<'EOF'
import statistics
lines = open("effect.txt").read().split("\n")
changes = [float(l.split()[0]) for l in lines if l and not l.startswith(("ready", "reads"))]
reads = [int(l.split()[1]) for l in lines if l.startswith("reads")]
print("\n### A 30-step cross-fade on the screen (EffectSpeed=1, 1920 x 1080, Xvfb)\n")
if len(changes) < 2:
    print("fewer than two changes seen")
else:
    gaps = [b - a for a, b in zip(changes, changes[1:])]
    print("| changes seen | first to last ms | median gap ms | shortest gap ms | longest gap ms |")
    print("|---:|---:|---:|---:|---:|")
    print(f"| {len(changes)} | {changes[-1] - changes[0]:.1f} | {statistics.median(gaps):.2f} | {min(gaps):.2f} | {max(gaps):.2f} |")
    print(f"\n{len(changes)} changes one median gap apart last {len(changes) * statistics.median(gaps):.0f} ms.")
    if reads: print(f"The watcher read the square {reads[0]} times in 3 s, once every {3000 / reads[0]:.2f} ms.")
before = {l.split()[0]: l.split() for l in open("idle0.txt")}
after = {l.split()[0]: l.split() for l in open("idle1.txt")}
print("\n### Idle on a slide shown by hand, no sound: context switches in 10 s\n")
print("| thread | voluntary | involuntary |")
print("|---|---:|---:|")
total = 0
names = {}
for tid, a in after.items():
    b = before.get(tid, [tid, a[1], "0", "0"])
    v, n = int(a[2]) - int(b[2]), int(a[3]) - int(b[3])
    total += v + n
    e = names.setdefault(a[1], [0, 0, 0])
    e[0] += 1; e[1] += v; e[2] += n
for name, (count, v, n) in sorted(names.items()):
    print(f"| {name} (x{count}) | {v} | {n} |")
print(f"\n{len(after)} threads, {total} context switches in all in 10 s.")
EOF

# ---- 3. The HEIC album: threads during a read, Escape right after a slide entered -----------
settings 0
: > heic.lst
for i in 1 2 3 4 5 6; do ln -sf "$HEIC" "slide$i.heic"; echo "!$WORK/slide$i.heic" >> heic.lst; done
threads() { for t in /proc/$1/task/*; do cat "$t/comm"; done | sort | uniq -c | awk '{printf "%s x%s, ", $2, $1}'; }
: > escape.txt
# The threads: sampled every 20 ms for 2 s after Space (the read of the slide after the
# one entering), the most seen and their names then; and on a slide with no read.
prog/brisu /lst:"$WORK/heic.lst" >>brisu.log 2>&1 &
PID=$!
sleep 6
echo "threads on a slide, no read under way: $(ls /proc/$PID/task | wc -l): $(threads $PID)" > threads.txt
xdotool key space
most=0
for _ in $(seq 100); do
  n=$(ls /proc/$PID/task | wc -l)
  if [ "$n" -gt "$most" ]; then most=$n; names=$(threads $PID); fi
  sleep 0.02
done
import -window root heic.png   # to look at
echo "threads while the next slide is read, the most seen: $most: $names" >> threads.txt
xdotool key Escape
wait $PID || true
for run in 1 2 3 4 5 6; do
  prog/brisu /lst:"$WORK/heic.lst" >>brisu.log 2>&1 &
  PID=$!
  sleep 6   # the first slide read at once, the second in the background
  if [ $((run % 2)) = 1 ]; then
    xdotool key space   # slide 2 enters; the read of slide 3 starts
    sleep 0.3
    kind=reading
  else
    kind=idle
  fi
  t0=$(date +%s%N)
  xdotool key Escape
  wait $PID || true
  t1=$(date +%s%N)
  echo "$kind $(( (t1 - t0) / 1000 ))" >> escape.txt
done
echo
echo "### A 12-megapixel HEIC album by hand"
echo
cat threads.txt
python3 - <<'EOF'
import statistics
runs = {}
for line in open("escape.txt"):
    kind, us = line.split()
    runs.setdefault(kind, []).append(int(us) / 1000)
print("\n| Escape pressed | runs | until the process ended, median ms | longest ms |")
print("|---|---:|---:|---:|")
for kind, label in (("reading", "0.3 s after Space: the slide entered, the next being read"), ("idle", "on a slide, no read under way")):
    t = runs.get(kind, [])
    if t: print(f"| {label} | {len(t)} | {statistics.median(t):.0f} | {max(t):.0f} |")
EOF

# ---- 4. brisu_input_bench on this X server (the xcb platform) -------------------------------
echo
echo "### brisu_input_bench on the same X server (xcb), 10 trials"
echo
QT_QPA_PLATFORM=xcb "$BUILD/bin/brisu_input_bench" "$HEIC" 10 2>>brisu.log || echo "(brisu_input_bench failed)"
echo
echo "Load at the end: $(uptime)"
