# The real programs that measure_simh_programs.sh times and order_processor_handlers.sh
# profiles, sourced by both: RT-11 V4.00C from the shared RK05 distribution runs MACRO of
# RTLEM.MAC, MACRO of FORTH.MAC, forty LINKs of RTLEM and a TYPE of RTLEM.MAC from its start-up
# file, which ends with a HALT at 1000; paper-tape BASIC runs a computing loop typed from
# standard input. The functions work in the current directory and use these variables of
# the script that sources them: `shared` (the shared fixtures), `zq`, `zqsys` and `rt11`
# (the build's programs).

# base.dsk (the RK05 distribution) and basic.ptap, into the current directory.
programInputs() {
  [ -f "$shared/rt11/rt11v4.rk05.zst" ] || { echo "the shared RK05 distribution is absent" >&2; exit 1; }
  zstd -dcq "$shared/rt11/rt11v4.rk05.zst" > base.dsk
  cp "$shared/pdp11/basic.ptap" .
}

# A run whose output (run.out) lacks one of the lines of `expected` (extended regular
# expressions) or shows an RT-11 error message (a line that begins with ?) did not do the
# work: the script ends.
checkRun() {  # expected command
  local pattern missing=""
  while IFS= read -r pattern; do
    [ -z "$pattern" ] || grep -aEq -- "$pattern" run.out || missing=$pattern
  done <<< "$1"
  if [ -n "$missing" ] || grep -aq '^?' run.out; then
    { echo "this run did not do its work (${missing:+no \"$missing\" in its output, or }an error):"
      echo "  $2"; tail -n 15 run.out; } >&2
    exit 1
  fi
}

# Volumes whose start-up file runs `commands` (CR-separated) and then halts at 1000: NAME.zq.dsk
# made bootable for zq, NAME.dec.dsk as DEC shipped it (SIMH, and zq from the RK11).
volumes() {  # name commands
  printf '%bD 1000=0\r\nST 1000\r\n' "$2" > STARTS.COM
  for machine in zq dec; do
    cp base.dsk "$1.$machine.dsk"
    [ "$machine" = zq ] && "$zqsys" "$1.$machine.dsk" >/dev/null
    [ -f RTLEM.OBJ ] && "$rt11" put "$1.$machine.dsk" RTLEM.OBJ >/dev/null
    "$rt11" rm "$1.$machine.dsk" STARTS.COM >/dev/null
    "$rt11" put "$1.$machine.dsk" STARTS.COM >/dev/null
  done
}

# The volumes of every RT-11 job: boot (the boot alone), rtlem, forth, type and link.
programVolumes() {
  volumes boot ""
  volumes rtlem "MACRO RTLEM\r\n"
  volumes forth "MACRO FORTH\r\n"
  volumes type "TYPE RTLEM.MAC\r\n"
  # LINK needs the object file: MACRO in zq makes it once.
  cp rtlem.zq.dsk made.dsk
  "$zq" --batch --clock 50 made.dsk < /dev/null >/dev/null 2>&1 || true
  "$rt11" get made.dsk RTLEM.OBJ >/dev/null
  volumes link "$(for _ in $(seq 40); do printf 'LINK RTLEM\\r\\n'; done)"
  rm -f RTLEM.OBJ made.dsk
}

# What each RT-11 job shows when it has done its work (before the start-up file's HALT).
programExpected() {  # name
  case $1 in
    boot) echo "" ;;
    rtlem | forth) echo "ERRORS DETECTED:  0" ;;
    link) echo "^[.]LINK RTLEM" ;;
    type) echo "^ *[.]END +START" ;;
  esac
}

# basic.in: BASIC's loop of `iterations` passes, typed and RUN. The result is followed by a
# loop of output, so that the machine stops at its next character once the reader has closed
# the pipe; the reader is `basicUntilResult` (its last line is "shown").
basicInput() {  # iterations
  printf '\r10 LET S=0\r20 FOR I=1 TO %s\r30 LET S=S+I*I/3+SQR(I)\r40 NEXT I\r50 PRINT "RES";"ULT";S\r60 PRINT "X"\r70 GOTO 60\r80 END\rRUN\r' "$1" > basic.in
}
basicUntilResult="tr -d '\\000' | grep -q -m1 RESULT && echo shown"
