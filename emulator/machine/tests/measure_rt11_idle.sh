#!/bin/bash
# A measurement, not a test: the host CPU zq uses over 10 seconds while RT-11 waits for a key
# at its prompt, for the SJ and FB monitors of the V4.00C distribution and the V5.04 SJ
# system volume, each without and with the line clock (--clock 60; the
# rate only changes how often the clock's interrupt wakes the guest).
# The volumes are copies of the shared fixtures made bootable in zq by zqsys.
# Usage: measure_rt11_idle.sh BUILD_DIRECTORY [SECONDS]   (a release build)
#        VOLUMES="v4sj v4fb" measure_rt11_idle.sh ...    only those volumes
set -eu
build=$(cd "${1:?usage: measure_rt11_idle.sh BUILD_DIRECTORY [SECONDS]}" && pwd)
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../../../../shared/fixtures/rt11
zq=$build/emulator/machine/zq
zqsys=$build/emulator/zqsys/zqsys
socket=zq-rt11-idle-$$
work=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
[ -d "$fixtures" ] || { echo "the shared RT-11 fixtures are absent" >&2; exit 1; }

screen() { tmux -L "$socket" capture-pane -p -t zq; }
waitForPrompt() {  # the KMON prompt "." alone on the last line written
  local deadline=$(( $(date +%s) + 30 ))
  until screen | grep -v '^$' | tail -1 | grep -qx '\.'; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "no prompt" >&2; screen >&2; exit 1; }
    sleep 0.1
  done
}

zstd -dqc "$fixtures/rt11v4.rk05.zst" > "$work/v4sj.dsk"
cp "$work/v4sj.dsk" "$work/v4fb.dsk"
cp "$fixtures/jek.dsk" "$work/v5sj.dsk"
chmod u+w "$work"/*.dsk
"$zqsys" "$work/v4sj.dsk" --monitor RT11SJ.SYS >/dev/null
"$zqsys" "$work/v4fb.dsk" --monitor RT11FB.SYS >/dev/null
"$zqsys" "$work/v5sj.dsk" >/dev/null

for volume in ${VOLUMES:-v4sj v4fb v5sj}; do
  for clock in "" "--clock 60"; do
    tmux -L "$socket" kill-server 2>/dev/null || true
    cp "$work/$volume.dsk" "$work/run.dsk"
    tmux -L "$socket" -f /dev/null new-session -d -s zq -x 80 -y 25 -c "$work" \
      "env LANG=C.UTF-8 $zq $clock run.dsk"
    waitForPrompt
    sleep 1
    pid=$(tmux -L "$socket" display -p -t zq '#{pane_pid}')
    # The scheduler's own count of the time zq ran, in ns (the first field of schedstat):
    # exact where the 10 ms ticks of /proc/PID/stat are not.
    c0=$(cut -d' ' -f1 "/proc/$pid/schedstat"); w0=$(date +%s.%N)
    sleep "$seconds"
    c1=$(cut -d' ' -f1 "/proc/$pid/schedstat"); w1=$(date +%s.%N)
    tmux -L "$socket" send-keys -t zq C-x
    awk -v v="$volume" -v k="${clock:-no clock}" -v c="$((c1 - c0))" \
        -v a="$w0" -v b="$w1" 'BEGIN {
      printf "%s, %-10s at the prompt: %6.1f ms of CPU in %.1f s, %5.2f%% of one CPU\n",
             v, k, c / 1e6, b - a, 100 * c / 1e9 / (b - a) }'
  done
done
