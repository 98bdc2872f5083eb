#!/usr/bin/env bash
# brisu-render video against real time: a 20-slide album of the mate-backgrounds
# photographs (JPEG, up to 5640 x 3172) with captions and the demo tune, the program's
# default settings (random effects of 30 steps, 5 s a picture), rendered and encoded at
# 1920 x 1080 and 60 fps. The figure is the video's length over the time taken: how many
# times faster than real time.
# usage: bench/video_bench.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(realpath "${1:-build}")
render="$build/bin/brisu-render"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t photos < <(find /usr/share/backgrounds/mate -name '*.jpg' | sort)
[ ${#photos[@]} -gt 0 ] || { echo "no photographs in /usr/share/backgrounds/mate (package mate-backgrounds)" >&2; exit 1; }
for i in $(seq 0 19); do
  photo=${photos[$((i % ${#photos[@]}))]}
  printf '!%s\n@Foto %d\n$Dicembre 2026\n#%s\n' "$photo" $((i + 1)) "$(basename "$photo")"
done > "$work/album.lst"
printf '[Background]\nSoundPath=%s\n' "$(realpath "$(dirname "$0")/../resources/demo/tema.mid")" > "$work/Brisu.ini"
start=$(date +%s.%N)
"$render" video "$work/album.lst" "$work/show.mp4" --settings "$work/Brisu.ini" --size 1920x1080 --fps 60 > "$work/out"
end=$(date +%s.%N)
cat "$work/out"
length=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$work/show.mp4")
awk -v l="$length" -v s="$start" -v e="$end" -v size="$(stat -c %s "$work/show.mp4")" \
  'BEGIN { t = e - s; printf "video %.1f s in %.1f s: %.2f x real time (%.1f MB)\n", l, t, l / t, size / 1e6 }'
