#!/bin/bash
# Real programs in zq against SIMH's PDP-11 (pdp11, the 11/03 with EIS and FIS and the 11/40
# models), in one run: RT-11 V4.00C from the shared RK05 distribution runs MACRO of RTLEM.MAC,
# MACRO of FORTH.MAC, forty LINKs of RTLEM and a TYPE of RTLEM.MAC (185 KB to the console)
# from its start-up file, which ends with a HALT; paper-tape BASIC runs a computing loop typed
# from standard input.
#
# zq runs each RT-11 job twice over: from its own disk (the volume made bootable for zq by
# zqsys, "zq ZQ") and from DEC's RK11 (the volume as DEC shipped it, --rk0, "zq RK11"), which
# is the controller SIMH runs it from, so that both machines do the same work down to the
# disk handler.
#
# A run's time is the CPU time (user and system) of the whole process, which a loaded host
# disturbs far less than the time on the wall (TIME=wall measures that instead). The runs
# go in rounds, each round one run on every machine, so that a change of the host's load
# falls on all of them alike; the fastest of RUNS rounds (5) counts. On a shared host a run
# that finds a quiet processor can be a third faster than the others, on either machine:
# there, more rounds (RUNS=10) give every machine its quiet run and a steadier ratio. A
# program's time is its run less the fastest run of the same machine that does nothing (the
# boot alone, BASIC's one-pass loop), so that start-up, the boot and the typing drop out;
# that row is shown too.
#
# Given a second build directory, the script also runs that build's zq in every round and
# shows its figures in a second table: a change's before and after from one run (on the
# same volumes, made bootable by the first build's zqsys).
# Usage: [RUNS=N] [TIME=cpu|wall] measure_simh_programs.sh BUILD_DIRECTORY [EARLIER_BUILD]
#        (release builds give the figures). Every run must show that it did its work (MACRO
#        without errors, the start-up file's HALT, BASIC's result), else the script stops.
set -eu
usage="usage: measure_simh_programs.sh BUILD_DIRECTORY [EARLIER_BUILD_DIRECTORY]"
build=$(cd "${1:?$usage}" && pwd)
shared=$(cd "$(dirname "$0")/../../.." && pwd)/../shared/fixtures
zq=$build/emulator/machine/zq
zqs=("$zq")
[ $# -lt 2 ] || zqs+=("$(cd "$2" && pwd)/emulator/machine/zq")
for z in "${zqs[@]}"; do [ -x "$z" ] || { echo "no zq in ${z%/emulator/machine/zq}" >&2; exit 2; }; done
zqsys=$build/emulator/zqsys/zqsys
rt11=$build/exchange/cli/rt11
runs=${RUNS:-5}
measure=${TIME:-cpu}
case $measure in cpu | wall) ;; *) echo "TIME is cpu or wall" >&2; exit 2 ;; esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v pdp11 >/dev/null || { echo "SIMH's pdp11 is not installed" >&2; exit 1; }
source "$(dirname "$0")/rt11_programs.sh"
cd "$work"
programInputs

# The time of one run of a command line, in seconds; its output (standard output and error)
# goes to run.out.
timed() {
  local TIMEFORMAT='%3U %3S %3R' u s r
  read -r u s r < <({ time bash -c "$1" >run.out 2>&1; } 2>&1)
  if [ "$measure" = cpu ]; then awk -v u="$u" -v s="$s" 'BEGIN { printf "%.3f", u + s }'; else echo "$r"; fi
}
# The fastest times of RUNS rounds of command lines: each round runs `prepare` and then each
# command once, in the order given, and checks its output. Prints the times in that order.
fastestRounds() {  # prepare expected command [expected command ...]
  local prepare=$1 best=() i t
  shift
  for _ in $(seq "$runs"); do
    bash -c "$prepare"
    i=0
    local args=("$@")
    for ((j = 0; j < ${#args[@]}; j += 2)); do
      t=$(timed "${args[j + 1]}")
      checkRun "${args[j]}" "${args[j + 1]}"
      best[i]=$(awk -v a="$t" -v b="${best[i]:-$t}" 'BEGIN { print (a < b ? a : b) }')
      i=$((i + 1))
    done
  done
  echo "${best[*]}"
}

simhScript() {  # model disk|tape
  {
    if [ "$1" = 11/03 ]; then echo "set cpu 11/03"; echo "set cpu eis"; echo "set cpu fis"; else echo "set cpu 11/40"; fi
    echo "set cpu 64k"
    case $2 in
      *.dsk) echo "attach rk0 $2"; echo "boot rk0" ;;
      *) echo "load $2"; echo "run" ;;
    esac
    echo "quit"
  }
}
simhScript 11/03 run.s3.dsk > rk.03.ini
simhScript 11/40 run.s4.dsk > rk.40.ini
# Times of one RT-11 job: SIMH 11/03, SIMH 11/40, then for each zq its runs from its disk and
# from the RK11. Every run has a fresh copy of the volume, made before it is timed, and must
# end at the start-up file's HALT with `expected` in its output.
rt11Job() {  # name expected
  local zqHalt="$2"$'\n'"^Halt at PC 001002" simhHalt="$2"$'\n'"^HALT instruction, PC: 001002"
  local cmds=("$simhHalt" "pdp11 rk.03.ini < /dev/null" "$simhHalt" "pdp11 rk.40.ini < /dev/null")
  local prepare="for m in s3 s4; do cp $1.dec.dsk run.\$m.dsk; done" n
  for n in "${!zqs[@]}"; do
    prepare+="; cp $1.zq.dsk run.zq$n.dsk; cp $1.dec.dsk run.rk$n.dsk"
    cmds+=("$zqHalt" "'${zqs[n]}' --batch --clock 50 run.zq$n.dsk < /dev/null"
           "$zqHalt" "'${zqs[n]}' --batch --clock 50 --rk0 run.rk$n.dsk < /dev/null")
  done
  fastestRounds "$prepare" "${cmds[@]}"
}
# BASIC: the loop typed and RUN; the run ends when the result is shown: a loop of output
# follows it, so that the machine stops at its next character once the reader has closed
# the pipe. On the 11/40 model only: the 11/03 model's line clock cannot be disabled and
# interrupts through 100, which BASIC leaves unset.
basicJob() {  # iterations
  basicInput "$1"
  simhScript 11/40 basic.ptap > basic.40.ini
  local until=$basicUntilResult
  local cmds=("^shown" "pdp11 basic.40.ini < basic.in | $until") times n
  for n in "${!zqs[@]}"; do
    cmds+=("^shown" "'${zqs[n]}' --batch basic.ptap < basic.in 2>/dev/null | $until")
  done
  times=($(fastestRounds true "${cmds[@]}"))
  # In the order of rt11Job's: no SIMH 11/03 and no RK11.
  echo "- ${times[0]}$(for n in "${!zqs[@]}"; do printf ' %s -' "${times[n + 1]}"; done)"
}
# One line of the table of zq number `n`: a job's times, less the baseline's when given.
report() {  # n label times [baseline times]
  local t=($3) b=(${4:-0 0 0 0 0 0 0 0})
  local s3=${t[0]} s4=${t[1]} z=${t[2 + 2 * $1]} k=${t[3 + 2 * $1]}
  local b3=${b[0]} b4=${b[1]} bz=${b[2 + 2 * $1]} bk=${b[3 + 2 * $1]}
  awk -v l="$2" -v z="$z" -v k="$k" -v s3="$s3" -v s4="$s4" \
      -v bz="$bz" -v bk="$bk" -v b3="$b3" -v b4="$b4" '
    function show(t) { return t == "-" ? "-" : sprintf("%.3f", t) }
    function ratio(t) { return t == "-" || t <= 0 ? "-" : sprintf("%.1fx", s / t) }
    BEGIN {
      z -= bz; s4 -= b4
      if (k != "-") k -= bk
      if (s3 == "-") s = s4; else { s3 -= b3; s = (s3 < s4 ? s3 : s4) }
      printf "%-16s %7s %8s %10s %10s %7s %8s\n", l, show(z), show(k), show(s3), show(s4),
             ratio(z), ratio(k) }'
}
table() {  # n
  echo "program            zq ZQ  zq RK11 SIMH 11/03 SIMH 11/40   ratio  ratio RK11"
  report "$1" "boot alone" "$boot"
  report "$1" "BASIC one pass" "$basicBase"
  report "$1" "MACRO RTLEM" "$rtlem" "$boot"
  report "$1" "MACRO FORTH" "$forth" "$boot"
  report "$1" "LINK RTLEM x40" "$link" "$boot"
  report "$1" "TYPE RTLEM.MAC" "$type" "$boot"
  report "$1" "BASIC loop" "$basic" "$basicBase"
}

programVolumes

boot=$(rt11Job boot "$(programExpected boot)")
rtlem=$(rt11Job rtlem "$(programExpected rtlem)")
forth=$(rt11Job forth "$(programExpected forth)")
link=$(rt11Job link "$(programExpected link)")
type=$(rt11Job type "$(programExpected type)")
basicBase=$(basicJob 1)
basic=$(basicJob 30000)
if [ ${#zqs[@]} -eq 1 ]; then
  table 0
else
  echo "zq of $build:"
  table 0
  echo "zq of the earlier build, ${zqs[1]%/emulator/machine/zq}, in the same rounds:"
  table 1
fi
echo "times: $measure seconds, the fastest of $runs rounds; the programs' less the same machine's" \
     "run that does nothing (the first rows); ratio: the faster SIMH model against zq"
