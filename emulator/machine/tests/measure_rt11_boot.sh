#!/bin/bash
# Boot time of RT-11 in zq: volumes made bootable by zqsys (the V5.04 SJ volume jek.dsk and
# the V4.00C RK05 distribution under SJ and FB), from zq's start to the monitor's banner and
# to the keyboard monitor's prompt after the start-up file, three runs each, under a terminal
# (a private tmux server). The RT-11 volumes come from the shared folder beside the
# repository and are copied first.
# Usage: measure_rt11_boot.sh BUILD_DIRECTORY   (a release build gives the figures to quote)
set -eu
build=$(cd "${1:?usage: measure_rt11_boot.sh BUILD_DIRECTORY}" && pwd)
fixtures=$(cd "$(dirname "$0")/../../.." && pwd)/../shared/fixtures/rt11
zq=$build/emulator/machine/zq
zqsys=$build/emulator/zqsys/zqsys
socket=rt11-boot-$$
work=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
[ -f "$fixtures/jek.dsk" ] || { echo "the shared RT-11 volumes are absent" >&2; exit 1; }

now() { date +%s.%N; }
screen() { tmux -L "$socket" capture-pane -p -t zq; }
lastLine() { screen | sed '/^ *$/d' | tail -n 1; }
# Seconds from t0 until the text is on the screen.
until_text() {  # text t0
  local deadline=$(( $(date +%s) + 60 ))
  until screen | grep -qF -- "$1"; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "timed out waiting for: $1" >&2; screen >&2; exit 1; }
    sleep 0.005
  done
  awk -v a="$2" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'
}
# Seconds from t0 until the last line is the prompt and stays so for half a second.
until_prompt() {  # t0
  local deadline=$(( $(date +%s) + 60 )) seen=""
  while :; do
    if [ "$(lastLine)" = "." ]; then
      [ -n "$seen" ] || seen=$(now)
      awk -v a="$seen" -v b="$(now)" 'BEGIN { exit !(b - a >= 0.5) }' && break
    else
      seen=""
    fi
    [ "$(date +%s)" -lt "$deadline" ] || { echo "timed out waiting for the prompt" >&2; screen >&2; exit 1; }
    sleep 0.005
  done
  awk -v a="$1" -v b="$seen" 'BEGIN { printf "%.3f", b - a }'
}
measure() {  # label volume banner [zqsys option...]
  local label=$1 volume=$2 banner=$3
  shift 3
  "$zqsys" "$work/$volume" "$@" >/dev/null
  for run in 1 2 3; do
    cp "$work/$volume" "$work/run.dsk"
    tmux -L "$socket" kill-server 2>/dev/null || true
    local t0
    t0=$(now)
    tmux -L "$socket" -f /dev/null new-session -d -s zq -x 80 -y 25 -c "$work" \
      "env LANG=C.UTF-8 $zq --clock 50 run.dsk"
    local banner_s prompt_s
    banner_s=$(until_text "$banner" "$t0")
    prompt_s=$(until_prompt "$t0")
    echo "$label run $run: banner after $banner_s s, prompt after $prompt_s s"
    tmux -L "$socket" send-keys -t zq C-x
  done
}

cp "$fixtures/jek.dsk" "$work/jek.dsk"
chmod u+w "$work/jek.dsk"
zstd -dcq "$fixtures/rt11v4.rk05.zst" > "$work/rk05.dsk"
cp "$work/rk05.dsk" "$work/rk05fb.dsk"
measure "V5.04 SJ (jek.dsk)" jek.dsk "V05.04"
measure "V4.00C SJ (RK05)" rk05.dsk "RT-11SJ"
measure "V4.00C FB (RK05)" rk05fb.dsk "RT-11FB" --monitor RT11FB.SYS
