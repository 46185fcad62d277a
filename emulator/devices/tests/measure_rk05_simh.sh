#!/bin/bash
# A measurement, not a test: RT-11 V4.00C booted from the untouched RK05 distribution in zq
# (--rk0) and in SIMH 3.8's pdp11 (the 11/40 model, attach rk0, boot rk0), the same volume in
# both, twice: booted to the prompt, and booted with a MACRO assembly of FORTH.MAC (146
# blocks, on the volume). The volume's start-up file STARTS.COM does the work and then halts
# the machine (D 1000=0, START 1000), so each run ends by itself; every run starts from a
# fresh copy of the volume. The fastest of RUNS runs (5) of each is reported, wall-clock.
# Usage: measure_rk05_simh.sh BUILD_DIRECTORY [RUNS]   (a release build)
set -eu
build=$(cd "${1:?usage: measure_rk05_simh.sh BUILD_DIRECTORY [RUNS]}" && pwd)
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../../../../shared/fixtures/rt11
zq=$build/emulator/machine/zq
rt11=$build/exchange/cli/rt11
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -f "$fixtures/rt11v4.rk05.zst" ] || { echo "the shared RT-11 fixtures are absent" >&2; exit 1; }
command -v pdp11 >/dev/null || { echo "SIMH's pdp11 is not installed" >&2; exit 1; }

zstd -dqc "$fixtures/rt11v4.rk05.zst" > "$work/rk05.dsk"
# Two volumes that differ only in their start-up file.
printf 'D 1000=0\r\nSTART 1000\r\n' > "$work/STARTS.COM"
cp "$work/rk05.dsk" "$work/boot.dsk"
"$rt11" put "$work/boot.dsk" "$work/STARTS.COM" >/dev/null
printf 'MACRO FORTH\r\nD 1000=0\r\nSTART 1000\r\n' > "$work/STARTS.COM"
cp "$work/rk05.dsk" "$work/macro.dsk"
"$rt11" put "$work/macro.dsk" "$work/STARTS.COM" >/dev/null
printf 'set cpu 11/40\nattach rk0 run.dsk\nboot rk0\nquit\n' > "$work/simh.ini"

# Runs "$@" in $work on a fresh copy of volume $1 (as run.dsk) RUNS times; the fastest, in ms.
fastest() {
  local volume=$1 best="" start end ms
  shift
  for _ in $(seq "$runs"); do
    cp "$work/$volume.dsk" "$work/run.dsk"
    start=$EPOCHREALTIME
    (cd "$work" && "$@" < /dev/null > "$work/out.txt" 2>&1) || true
    end=$EPOCHREALTIME
    grep -q "START 1000" "$work/out.txt" || { echo "$* did not reach its end:" >&2; cat "$work/out.txt" >&2; exit 1; }
    if [ "$volume" = macro ] && ! grep -q "ERRORS DETECTED:  0" "$work/out.txt"; then
      echo "$* did not assemble FORTH.MAC" >&2; exit 1
    fi
    ms=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
    if [ -z "$best" ] || awk -v m="$ms" -v b="$best" 'BEGIN { exit !(m < b) }'; then best=$ms; fi
  done
  echo "$best"
}

zqBoot=$(fastest boot "$zq" --clock 60 --rk0 run.dsk)
zqMacro=$(fastest macro "$zq" --clock 60 --rk0 run.dsk)
simhBoot=$(fastest boot pdp11 simh.ini)
simhMacro=$(fastest macro pdp11 simh.ini)
printf 'RT-11 V4.00C on an RK05, fastest of %d runs, wall-clock milliseconds\n' "$runs"
printf '%-34s %10s %10s\n' "" "zq" "SIMH 3.8"
printf '%-34s %10s %10s\n' "boot to the prompt" "$zqBoot" "$simhBoot"
printf '%-34s %10s %10s\n' "boot and MACRO of FORTH.MAC" "$zqMacro" "$simhMacro"
awk -v a="$zqBoot" -v b="$zqMacro" -v c="$simhBoot" -v d="$simhMacro" 'BEGIN {
  printf "%-34s %10.1f %10.1f\n", "the assembly alone (difference)", b - a, d - c }'
