#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# What one run of fn costs beside programs that do as little, measured side by side in one go:
# wall time (hyperfine), user-space instructions (callgrind: repeatable on a busy machine),
# system calls and writes to standard output (strace), peak RSS (GNU time), and size stripped.
# It builds nothing; build first (the static, musl and WebAssembly rows are left out unless those
# builds exist). The module runs under Node.js through the release's launcher, beside an empty
# WASI module under the same host, so that the module's own share shows apart from the host's.
#
#   bench/startup.sh [FN [STATIC_FN [MUSL_FN [WASM_FN]]]]
#       defaults: build/release/fn build/static/fn build/musl/fn build/cross-wasm32-wasi/fn.wasm
#   RUNS=N bench/startup.sh               hyperfine runs per program (default 3000)
set -euo pipefail

fn=${1:-build/release/fn}
static=${2:-build/static/fn}
musl=${3:-build/musl/fn}
wasm=${4:-build/cross-wasm32-wasi/fn.wasm}
runs=${RUNS:-3000}

for tool in hyperfine valgrind strace /usr/bin/time strip; do
    command -v "$tool" >/dev/null ||
        { echo "needs $tool (Debian: apt-get install hyperfine valgrind strace time)" >&2; exit 2; }
done
[ -x "$fn" ] || { echo "no program at $fn: build it first" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

names=() commands=() sized=() # sized: the file whose size is shown, if not the program's
add() { names+=("$1"); commands+=("$2"); sized+=("${3:-}"); }
add "fn" "$(printf %q "$(realpath "$fn")")"
[ -x "$static" ] && add "fn (static PIE)" "$(printf %q "$(realpath "$static")")"
[ -x "$musl" ] && add "fn (musl static PIE)" "$(printf %q "$(realpath "$musl")")"
if [ -f "$wasm" ] && command -v node >/dev/null && command -v wat2wasm >/dev/null; then
    launcher=$(realpath "$(dirname "$0")/../packaging/wasi.mjs")
    echo '(module (memory (export "memory") 1) (func (export "_start")))' >"$tmp/empty.wat"
    wat2wasm -o "$tmp/empty.wasm" "$tmp/empty.wat"
    add "fn.wasm (node)" "node $(printf %q "$launcher") $(printf %q "$(realpath "$wasm")")" "$wasm"
    add "empty module (node)" "node $(printf %q "$launcher") $tmp/empty.wasm" "$tmp/empty.wasm"
fi
base=${#commands[@]} # the row that the ratios divide by
add "/bin/true" "/bin/true"
add "printf 'fn()'" "/usr/bin/printf 'fn()'"
add "echo -n 'fn()'" "/bin/echo -n 'fn()'"

# Every program in one hyperfine run, so that they share the machine's state of the moment.
hyperfine -N --style none --warmup 300 --runs "$runs" --export-csv "$tmp/wall.csv" \
    "${commands[@]}" >/dev/null

# Rows in the order of the commands: the mean wall time is the second column.
mapfile -t wall < <(tail -n +2 "$tmp/wall.csv" | cut -d, -f2)

instr=() calls=() writes=() rss=() size=()
for i in "${!commands[@]}"; do
    eval "argv=(${commands[$i]})" # the commands above are ours, quoted as a shell would
    instr[i]=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "${argv[@]}" \
        2>&1 >/dev/null | awk '/Collected/ { print $NF }')
    strace -f -c -o "$tmp/calls" "${argv[@]}" >/dev/null
    calls[i]=$(awk '$NF == "total" { print $4 }' "$tmp/calls")
    strace -f -e trace=write,writev -o "$tmp/writes$i" "${argv[@]}" >/dev/null
    writes[i]=$(grep -cE '^[0-9]* *writev?\(1, ' "$tmp/writes$i" || true)
    /usr/bin/time -f %M -o "$tmp/rss" "${argv[@]}" >/dev/null
    rss[i]=$(cat "$tmp/rss")
    if [ -n "${sized[i]}" ]; then
        size[i]=$(stat -c %s "${sized[i]}")
    else
        strip -o "$tmp/stripped" "$(command -v "${argv[0]}")"
        size[i]=$(stat -c %s "$tmp/stripped")
    fi
done

echo "$(date -u +%Y-%m-%d), $(nproc) cores, $(uname -m), $runs runs each"
echo
echo "| program | wall mean | × true | instructions | × true | syscalls | writes to fd 1 | peak RSS | stripped |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
for i in "${!commands[@]}"; do
    awk -v name="${names[i]}" -v w="${wall[i]}" -v wb="${wall[base]}" \
        -v n="${instr[i]}" -v nb="${instr[base]}" -v s="${calls[i]}" -v o="${writes[i]}" \
        -v r="${rss[i]}" -v z="${size[i]}" 'BEGIN {
            printf "| %s | %.0f µs | %.2f | %d | %.3f | %d | %d | %d KiB | %.1f KiB |\n",
                name, w * 1e6, w / wb, n, n / nb, s, o, r, z / 1024
        }'
done
echo
for ((i = 0; i < base; i++)); do
    [ "${names[i]}" != "empty module (node)" ] || continue
    echo "${names[i]}: its writes"
    sed -nE 's/^[0-9]* *(writev?\(.*)/    \1/p' "$tmp/writes$i"
done
