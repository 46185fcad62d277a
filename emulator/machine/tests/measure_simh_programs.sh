#!/bin/bash
# Real programs in zq against SIMH's PDP-11 (pdp11, the 11/03 with EIS and FIS and the 11/40
# models), in one run: RT-11 V4.00C from the shared RK05 distribution (made bootable for zq
# by zqsys, booted from the RK11 by SIMH) runs MACRO of RTLEM.MAC, MACRO of FORTH.MAC and
# ten LINKs of RTLEM from its start-up file, which ends with a HALT; paper-tape BASIC runs a
# computing loop typed from standard input. Each is run 5 times on each machine and the
# fastest counts; a program's time is its run less the fastest run of the same machine that
# does nothing (the boot alone, BASIC's one-pass loop), so that both machines' start-up and
# the typing drop out.
# Usage: measure_simh_programs.sh BUILD_DIRECTORY   (a release build gives the figures)
set -eu
build=$(cd "${1:?usage: measure_simh_programs.sh BUILD_DIRECTORY}" && pwd)
shared=$(cd "$(dirname "$0")/../../.." && pwd)/../shared/fixtures
zq=$build/emulator/machine/zq
zqsys=$build/emulator/zqsys/zqsys
rt11=$build/exchange/cli/rt11
runs=5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -f "$shared/rt11/rt11v4.rk05.zst" ] || { echo "the shared RK05 distribution is absent" >&2; exit 1; }
command -v pdp11 >/dev/null || { echo "SIMH's pdp11 is not installed" >&2; exit 1; }
cd "$work"
zstd -dcq "$shared/rt11/rt11v4.rk05.zst" > base.dsk
cp "$shared/pdp11/basic.ptap" .

now() { date +%s.%N; }
# The fastest of `runs` runs of a command line, in seconds.
fastest() {
  local best="" t0 t
  for _ in $(seq "$runs"); do
    t0=$(now)
    bash -c "$1" >/dev/null 2>&1 || true
    t=$(awk -v a="$t0" -v b="$(now)" 'BEGIN { printf "%.4f", b - a }')
    best=$(awk -v a="$t" -v b="${best:-$t}" 'BEGIN { print (a < b ? a : b) }')
  done
  echo "$best"
}

# Volumes whose start-up file runs `commands` (CR-separated) and then halts at 1000: one
# made bootable for zq, one as DEC shipped it for SIMH.
volumes() {  # name commands
  printf '%bD 1000=0\r\nST 1000\r\n' "$2" > STARTS.COM
  for machine in zq simh; do
    cp base.dsk "$1.$machine.dsk"
    [ "$machine" = zq ] && "$zqsys" "$1.$machine.dsk" >/dev/null
    [ -f RTLEM.OBJ ] && "$rt11" put "$1.$machine.dsk" RTLEM.OBJ >/dev/null
    "$rt11" rm "$1.$machine.dsk" STARTS.COM >/dev/null
    "$rt11" put "$1.$machine.dsk" STARTS.COM >/dev/null
  done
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
# Times of one RT-11 job: zq, SIMH 11/03, SIMH 11/40.
rt11Job() {  # name
  local z s3 s4
  simhScript 11/03 "$1.simh.dsk" > "$1.03.ini"
  simhScript 11/40 "$1.simh.dsk" > "$1.40.ini"
  z=$(fastest "cp $1.zq.dsk run.zq.dsk && '$zq' --batch --clock 50 run.zq.dsk < /dev/null")
  s3=$(fastest "cp $1.simh.dsk run.simh.dsk && sed 's/$1.simh.dsk/run.simh.dsk/' $1.03.ini > r.ini && pdp11 r.ini < /dev/null")
  s4=$(fastest "cp $1.simh.dsk run.simh.dsk && sed 's/$1.simh.dsk/run.simh.dsk/' $1.40.ini > r.ini && pdp11 r.ini < /dev/null")
  echo "$z $s3 $s4"
}
# BASIC: the loop typed and RUN; the run ends when the result is shown: a loop of output
# follows it, so that the machine stops at its next character once the reader has closed
# the pipe. On the 11/40 model only: the 11/03 model's line clock cannot be disabled and
# interrupts through 100, which BASIC leaves unset.
basicJob() {  # iterations
  printf '\r10 LET S=0\r20 FOR I=1 TO %s\r30 LET S=S+I*I/3+SQR(I)\r40 NEXT I\r50 PRINT "RES";"ULT";S\r60 PRINT "X"\r70 GOTO 60\r80 END\rRUN\r' "$1" > basic.in
  simhScript 11/40 basic.ptap > basic.40.ini
  local until="tr -d '\\000' | grep -q -m1 RESULT"
  local z s3 s4
  z=$(fastest "'$zq' --batch basic.ptap < basic.in 2>/dev/null | $until")
  s4=$(fastest "pdp11 basic.40.ini < basic.in | $until")
  echo "$z - $s4"
}
report() {  # label "zq s3 s4" "zq s3 s4 of the baseline"
  read -r z s3 s4 <<< "$2"
  read -r bz b3 b4 <<< "$3"
  awk -v l="$1" -v z="$z" -v s3="$s3" -v s4="$s4" -v bz="$bz" -v b3="$b3" -v b4="$b4" 'BEGIN {
    z -= bz; s4 -= b4
    if (s3 == "-") { s = s4; t3 = "-" } else { s3 -= b3; s = (s3 < s4 ? s3 : s4); t3 = sprintf("%.3f", s3) }
    printf "%-14s %8.3f %10s %10.3f %7.1fx\n", l, z, t3, s4, (z > 0 ? s / z : 0) }'
}

volumes boot ""
volumes rtlem "MACRO RTLEM\r\n"
volumes forth "MACRO FORTH\r\n"
# LINK needs the object file: MACRO in zq makes it once.
cp rtlem.zq.dsk made.dsk
"$zq" --batch --clock 50 made.dsk < /dev/null >/dev/null 2>&1 || true
"$rt11" get made.dsk RTLEM.OBJ >/dev/null
volumes link "$(for _ in 1 2 3 4 5 6 7 8 9 10; do printf 'LINK RTLEM\\r\\n'; done)"
rm -f RTLEM.OBJ

boot=$(rt11Job boot)
echo "program        zq (s)  SIMH 11/03  SIMH 11/40   ratio"
report "MACRO RTLEM" "$(rt11Job rtlem)" "$boot"
report "MACRO FORTH" "$(rt11Job forth)" "$boot"
report "LINK RTLEM x10" "$(rt11Job link)" "$boot"
report "BASIC loop" "$(basicJob 10000)" "$(basicJob 1)"
echo "times: the fastest of $runs runs, less the same machine's run that does nothing;" \
     "ratio: zq against the faster SIMH model"
