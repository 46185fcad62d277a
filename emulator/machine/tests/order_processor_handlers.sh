#!/bin/bash
# Makes emulator/processor/handler_order.txt, the processor's functions that real programs
# run most, hottest first, which the build lays out together (emulator/processor's
# CMakeLists.txt). Real programs run a few hundred of the processor's thousands of handlers;
# laid out together they take far fewer lines of the host's instruction cache than spread
# over the whole text.
#
# perf record (the cpu-clock, which needs no hardware counters) samples zq of BUILD_DIRECTORY
# running the programs that measure_simh_programs.sh times (rt11_programs.sh): MACRO of
# RTLEM.MAC and of FORTH.MAC, forty LINKs, a TYPE of RTLEM.MAC and the BASIC loop, each from
# zq's own disk, ROUNDS times (5). A function's heat is the largest share it has of one
# program's samples in zq, so that every program's hottest functions come first: a sum of
# the shares would put the functions that all of them run a little before those that one of
# them runs most, and spread each program's own working set further. The list holds the
# functions of the processor library that the compiler put in ordinary text: the ones it
# made cold (the handlers for operands in the I/O page, the `.cold` parts of hot functions,
# in .text.unlikely) stay out of the hot range, however often a program reaches them. A
# function that took only one sample of all is left to the usual layout.
#
# Run it on a release build after changing the handlers, then rebuild: the order changes
# only the layout, never what zq does; names the code no longer has are passed over.
# Usage: [ROUNDS=N] order_processor_handlers.sh BUILD_DIRECTORY [OUTPUT_FILE]
set -eu
usage="usage: order_processor_handlers.sh BUILD_DIRECTORY [OUTPUT_FILE]"
build=$(cd "${1:?$usage}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
shared=$here/../../../../shared/fixtures
output=${2:-$(cd "$here/../../processor" && pwd)/handler_order.txt}
zq=$build/emulator/machine/zq
zqsys=$build/emulator/zqsys/zqsys
rt11=$build/exchange/cli/rt11
library=$build/emulator/processor/libzq_processor.a
rounds=${ROUNDS:-5}
for f in "$zq" "$zqsys" "$rt11" "$library"; do
  [ -e "$f" ] || { echo "no ${f#"$build"/} in $build" >&2; exit 2; }
done
for tool in perf objdump python3 zstd; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
source "$here/rt11_programs.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
programInputs
programVolumes
basicInput 30000

# One run of a command line under perf, its samples in PROGRAM.ROUND.data, its output in
# run.out (zq's exit status, which perf hands on, is not a failure: a HALT ends it with 3).
profiled() {  # program round command
  perf record -q -e cpu-clock -F 20000 -m 1024 -o "$1.$2.data" -- bash -c "$3" >run.out 2>&1 || true
  [ -s "$1.$2.data" ] || { echo "perf recorded nothing:" >&2; tail -n 5 run.out >&2; exit 1; }
}
for round in $(seq "$rounds"); do
  for job in rtlem forth link type; do
    cp "$job.zq.dsk" run.dsk
    command="'$zq' --batch --clock 50 run.dsk < /dev/null"
    profiled "$job" "$round" "$command"
    checkRun "$(programExpected "$job")"$'\n'"^Halt at PC 001002" "$command"
  done
  command="'$zq' --batch basic.ptap < basic.in 2>/dev/null | $basicUntilResult"
  profiled basic "$round" "$command"
  checkRun "^shown" "$command"
done

# Samples in zq's own code, one line a sample: PROGRAM SYMBOL (mangled).
for data in *.data; do
  perf script -i "$data" --dsos zq -F ip,sym --no-demangle 2>/dev/null |
    awk -v p="${data%%.*}" 'NF >= 2 { print p, $2 }'
done > samples.txt
# The processor's functions in ordinary text sections: SYMBOL SECTION.
objdump -t "$library" | awk '$3 == "F" && $4 ~ /^\.text/ { print $NF, $4 }' > functions.txt

python3 - "$output" <<'EOF'
import collections, sys

ordinary = set()
for line in open("functions.txt"):
    symbol, section = line.split()
    if not section.startswith(".text.unlikely") and not symbol.endswith(".cold"):
        ordinary.add(symbol)
counts = collections.defaultdict(collections.Counter)
for line in open("samples.txt"):
    program, symbol = line.split()
    counts[program][symbol] += 1
heat = collections.Counter()
total = collections.Counter()
for program, symbols in counts.items():
    samples = sum(symbols.values())
    for symbol, n in symbols.items():
        total[symbol] += n
        if symbol in ordinary:
            heat[symbol] = max(heat[symbol], n / samples)
order = [s for s, _ in sorted(heat.items(), key=lambda item: (-item[1], item[0]))
         if total[s] > 1]
listed = set(order)
covered = {p: sum(n for s, n in symbols.items() if s in listed) / sum(symbols.values())
           for p, symbols in counts.items()}
with open(sys.argv[1], "w") as out:
    out.write("# The processor's functions that real programs run most, hottest first, by their\n"
              "# linker names: the build lays them out together (CMakeLists.txt). Made by\n"
              "# emulator/machine/tests/order_processor_handlers.sh from profiles of MACRO, LINK,\n"
              "# TYPE and BASIC under RT-11; made again after a change of the handlers.\n")
    for symbol in order:
        out.write(symbol + "\n")
print("%d functions; their share of each program's samples in zq: %s" % (
    len(order), ", ".join("%s %.0f%%" % (p, 100 * c) for p, c in sorted(covered.items()))))
EOF
echo "written: $output"
