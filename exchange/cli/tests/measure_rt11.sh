#!/bin/bash
# Whole-process timings of rt11 on the two jobs a script does most:
#   1. ls of the RT-11 V4 distribution's RK05 disk (4872 blocks, 117 files, 3 segments);
#   2. get '*.*' of a full 1600-block MY diskette (31 files filling it) into a new folder.
# Each is run RUNS times (default 200); the median and the fastest wall time are printed,
# beside those of rt11 --version (the process started and ended), timed the same way.
# Usage: measure_rt11.sh BUILD_DIRECTORY [RUNS]   (a release build gives the figures to quote)
set -eu
build=$(cd "${1:?usage: measure_rt11.sh BUILD_DIRECTORY [RUNS]}" && pwd)
runs=${2:-200}
here=$(cd "$(dirname "$0")" && pwd)
rt11=$build/exchange/cli/rt11
rk05=$here/../../../../shared/fixtures/rt11/rt11v4.rk05.zst
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ -f "$rk05" ] || { echo "the RK05 image is not in the shared folder: $rk05" >&2; exit 1; }
zstd -q -dc "$rk05" >"$work/rk05.dsk"

# A full diskette: 30 files of 52 blocks and one of the rest.
"$rt11" init "$work/full.dsk" --format MY
mkdir "$work/files"
for k in $(seq 10 39); do head -c $((52 * 512)) /dev/urandom >"$work/files/f$k.dat"; done
"$rt11" put "$work/full.dsk" "$work/files"/*.dat
free=$("$rt11" ls "$work/full.dsk" | tail -1 | awk '{ print $(NF - 1) }')
head -c $((free * 512)) /dev/urandom >"$work/files/rest.dat"
"$rt11" put "$work/full.dsk" "$work/files/rest.dat"
"$rt11" ls "$work/full.dsk" | tail -1

# time_runs LABEL COMMAND...: wall time of each run in ms, median and fastest.
time_runs() {
  local label=$1
  shift
  for _ in $(seq "$runs"); do
    rm -rf "$work/out" && mkdir "$work/out"
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000))
  done | sort -n | awk -v label="$label" '{ t[NR] = $1 }
    END { printf "%s: median %.2f ms, fastest %.2f ms (%d runs)\n", label, t[int((NR + 1) / 2)] / 1000, t[1] / 1000, NR }'
}

time_runs "rt11 --version (starting the process alone)" "$rt11" --version
time_runs "rt11 ls of the RK05 disk" "$rt11" ls "$work/rk05.dsk"
time_runs "rt11 get '*.*' of a full MY diskette" "$rt11" get "$work/full.dsk" '*.*' -o "$work/out"
