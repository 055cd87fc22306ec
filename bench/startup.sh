#!/usr/bin/env bash
# What one run of fn costs beside programs that do as little, measured side by side in one go:
# wall time (hyperfine), user-space instructions (callgrind: repeatable on a busy machine),
# system calls and writes to standard output (strace), and peak RSS (GNU time).
# It builds nothing; build first (the static row is left out unless that build exists).
#
#   bench/startup.sh [FN [STATIC_FN]]     defaults: build/release/fn build/static/fn
#   RUNS=N bench/startup.sh               hyperfine runs per program (default 3000)
set -euo pipefail

fn=${1:-build/release/fn}
static=${2:-build/static/fn}
runs=${RUNS:-3000}

for tool in hyperfine valgrind strace /usr/bin/time; do
    command -v "$tool" >/dev/null ||
        { echo "needs $tool (Debian: apt-get install hyperfine valgrind strace time)" >&2; exit 2; }
done
[ -x "$fn" ] || { echo "no program at $fn: build it first" >&2; exit 2; }

names=() commands=()
add() { names+=("$1"); commands+=("$2"); }
add "fn" "$(printf %q "$(realpath "$fn")")"
[ -x "$static" ] && add "fn (static PIE)" "$(printf %q "$(realpath "$static")")"
base=${#commands[@]} # the row that the ratios divide by
add "/bin/true" "/bin/true"
add "printf 'fn()'" "/usr/bin/printf 'fn()'"
add "echo -n 'fn()'" "/bin/echo -n 'fn()'"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Every program in one hyperfine run, so that they share the machine's state of the moment.
hyperfine -N --style none --warmup 300 --runs "$runs" --export-csv "$tmp/wall.csv" \
    "${commands[@]}" >/dev/null

# Rows in the order of the commands: the mean wall time is the second column.
mapfile -t wall < <(tail -n +2 "$tmp/wall.csv" | cut -d, -f2)

instr=() calls=() writes=() rss=()
for i in "${!commands[@]}"; do
    eval "argv=(${commands[$i]})" # the commands above are ours, quoted as a shell would
    instr[i]=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "${argv[@]}" \
        2>&1 >/dev/null | awk '/Collected/ { print $NF }')
    strace -f -c -o "$tmp/calls" "${argv[@]}" >/dev/null
    calls[i]=$(awk '$NF == "total" { print $4 }' "$tmp/calls")
    strace -f -e trace=write -o "$tmp/writes$i" "${argv[@]}" >/dev/null
    writes[i]=$(grep -c '^[0-9]* *write(1, ' "$tmp/writes$i" || true)
    /usr/bin/time -f %M -o "$tmp/rss" "${argv[@]}" >/dev/null
    rss[i]=$(cat "$tmp/rss")
done

echo "$(date -u +%Y-%m-%d), $(nproc) cores, $(uname -m), $runs runs each"
echo
echo "| program | wall mean | × true | instructions | × true | syscalls | writes to fd 1 | peak RSS |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
for i in "${!commands[@]}"; do
    awk -v name="${names[i]}" -v w="${wall[i]}" -v wb="${wall[base]}" \
        -v n="${instr[i]}" -v nb="${instr[base]}" -v s="${calls[i]}" -v o="${writes[i]}" \
        -v r="${rss[i]}" 'BEGIN {
            printf "| %s | %.0f µs | %.2f | %d | %.2f | %d | %d | %d KiB |\n",
                name, w * 1e6, w / wb, n, n / nb, s, o, r
        }'
done
echo
echo "fn's writes:"
sed -n 's/^[0-9]* *\(write(.*\)/    \1/p' "$tmp/writes0"
