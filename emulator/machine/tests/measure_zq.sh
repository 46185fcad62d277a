#!/bin/bash
# Whole-program measurements of zq under a terminal (a private tmux server):
#   1. speed: the register loop of bench.ptap (262,144,000 loop instructions) and the memory
#      loop of benchmem.ptap (524,288,000; its registers stand still, which makes the idle
#      detector compare memory), each timed from its first line on the screen to its last;
#   2. idle: the host CPU zq uses over 5 seconds while the demonstration volume waits for a
#      key in WAIT.
# Usage: measure_zq.sh BUILD_DIRECTORY   (a release build gives the figures worth quoting)
# measure_rt11_idle.sh beside it measures the host CPU at the RT-11 prompt.
set -eu
build=$(cd "${1:?usage: measure_zq.sh BUILD_DIRECTORY}" && pwd)  # the panes run in a scratch folder
zq=$build/emulator/machine/zq
media=$build/emulator/boot
socket=zq-measure-$$
work=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

now() { date +%s.%N; }
screen() { tmux -L "$socket" capture-pane -p -t zq; }
waitFor() {  # text, timeout in seconds
  local deadline=$(( $(date +%s) + $2 ))
  until screen | grep -qF -- "$1"; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "timed out waiting for: $1" >&2; screen >&2; exit 1; }
    sleep 0.01
  done
}
start() {  # command line
  tmux -L "$socket" kill-server 2>/dev/null || true
  tmux -L "$socket" -f /dev/null new-session -d -s zq -x 80 -y 25 -c "$work" \
    "env LANG=C.UTF-8 $*"
}

cp "$media/bench.ptap" "$media/benchmem.ptap" "$media/demo.dsk" "$work/"

speed() {  # label tape millions-of-instructions
  start "$zq" "$2"
  waitFor "BENCH START" 20
  local t0 t1
  t0=$(now)
  waitFor "BENCH DONE" 300
  t1=$(now)
  tmux -L "$socket" send-keys -t zq F1
  awk -v l="$1" -v m="$3" -v a="$t0" -v b="$t1" 'BEGIN {
    s = b - a; printf "%s: %.2f s for %.0f instructions, %.1f million a second\n", l, s, m * 1000000, m / s }'
}
speed "register loop" bench.ptap 262.144
speed "memory loop" benchmem.ptap 524.288

start "$zq" demo.dsk
waitFor "Ctrl-X or F10 quits." 20
pid=$(tmux -L "$socket" display -p -t zq '#{pane_pid}')
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
c0=$(ticks); w0=$(now)
sleep 5
c1=$(ticks); w1=$(now)
tmux -L "$socket" send-keys -t zq F10
awk -v c="$((c1 - c0))" -v hz="$hz" -v a="$w0" -v b="$w1" 'BEGIN {
  printf "idle in WAIT: %d ticks of CPU in %.2f s, %.2f%% of one CPU\n", c, b - a, 100 * c / hz / (b - a) }'
