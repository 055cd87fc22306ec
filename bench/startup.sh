#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The fn developers
# SPDX-License-Identifier: MIT

# What one run of fn costs beside the least a process can cost and beside the programs a user
# would run instead, printed as the Markdown that docs/benchmark.md shows. The floor
# (bench/floor.S: one write and exit, no C library) and the spawner (bench/spawn.c) are built
# here with the C compiler; fn's builds are not: build them first, and a missing one shows as
# skipped. bench/spawn.c measures wall and CPU time (all programs interleaved, as ratios to the
# floor and gaps above it), first with itself and every program on one core, the quietest, then
# wherever the kernel puts them; and each program's own peak RSS and faults; callgrind counts
# user-space instructions
# (repeatable on a busy machine), strace the system calls and writes to standard output. Every
# program runs in an empty environment. The module runs under Node.js through the release's
# launcher, beside an empty WASI module under the same host, so that its own share shows apart.
#
#   bench/startup.sh [FN [STATIC_FN [MUSL_FN [WASM_FN]]]]
#       defaults, under the tree: build/release/fn build/static/fn
#       build/cross-x86_64-linux-musl/fn (or build/musl/fn) build/cross-wasm32-wasi/fn.wasm
#   ROUNDS=N BLOCK=M bench/startup.sh       rounds (default 5000) and rounds a block (100)
#   CORE=N bench/startup.sh                 the core for the pinned run, rather than the one
#                                           least busy over 2 s
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
musl=$root/build/cross-x86_64-linux-musl/fn
[ -e "$musl" ] || musl=$root/build/musl/fn
fn=${1:-$root/build/release/fn}
static=${2:-$root/build/static/fn}
musl=${3:-$musl}
wasm=${4:-$root/build/cross-wasm32-wasi/fn.wasm}
rounds=${ROUNDS:-5000}
block=${BLOCK:-100}
cc=${CC:-cc}

for tool in "$cc" valgrind strace strip taskset; do
    command -v "$tool" >/dev/null || {
        echo "needs $tool (Debian: apt-get install gcc valgrind strace binutils util-linux)" >&2
        exit 2
    }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$cc" -O2 -o "$tmp/spawn" "$root/bench/spawn.c"

# A row is measured (its argv, quoted as a shell would) or skipped (its reason).
names=() argvs=() skips=() sized=() # sized: the file whose size is shown, if not the program's
add() { # NAME SIZED PROGRAM [ARG...]
    names+=("$1") sized+=("$2") skips+=("")
    argvs+=("$(printf '%q ' "$(realpath "$(command -v "$3")")" "${@:4}")")
}
skip() { names+=("$1") sized+=("") skips+=("$2") argvs+=(""); }
add_build() { # NAME PATH HOW
    if [ -x "$2" ]; then add "$1" "" "$2"; else skip "$1" "no ${2#"$root"/}: \`$3\`"; fi
}

if "$cc" -nostdlib -static -no-pie -Wl,-z,noseparate-code -Wl,--build-id=none \
    -o "$tmp/floor" "$root/bench/floor.S" 2>"$tmp/floor.log"; then
    add "floor: write and exit, no C library" "" "$tmp/floor"
else
    cat "$tmp/floor.log" >&2
    skip "floor: write and exit, no C library" "bench/floor.S does not build for $(uname -m)"
fi
first_fn=${#names[@]}
if [ "$(uname -m)" = x86_64 ]; then
    add_build "fn, shipped (musl static PIE)" "$musl" "cmake --workflow --preset musl"
else
    skip "fn, shipped (musl static PIE)" "built for x86_64"
fi
add_build "fn (glibc static PIE)" "$static" "cmake --workflow --preset static"
add_build "fn (glibc dynamic)" "$fn" "cmake --workflow --preset release"
if ! command -v node >/dev/null; then
    skip "fn.wasm (node)" "no node"
    skip "empty module (node)" "no node"
else
    launcher=$root/packaging/wasi.mjs
    if [ -f "$wasm" ]; then
        add "fn.wasm (node)" "$wasm" node "$launcher" "$(realpath "$wasm")"
    else
        skip "fn.wasm (node)" \
            "no ${wasm#"$root"/}: \`FN_TARGET=wasm32-wasi cmake --workflow --preset cross\`"
    fi
    if command -v wat2wasm >/dev/null; then
        echo '(module (memory (export "memory") 1) (func (export "_start")))' >"$tmp/empty.wat"
        wat2wasm -o "$tmp/empty.wasm" "$tmp/empty.wat"
        add "empty module (node)" "$tmp/empty.wasm" node "$launcher" "$tmp/empty.wasm"
    else
        skip "empty module (node)" "no wat2wasm (Debian: wabt)"
    fi
fi
last_fn=${#names[@]} # rows from first_fn to here are fn's: their writes are shown
add "/bin/true" "" /bin/true
add "printf 'fn()'" "" /usr/bin/printf 'fn()'
add "echo -n 'fn()'" "" /bin/echo -n 'fn()'
if command -v busybox >/dev/null; then
    add "busybox printf 'fn()'" "" busybox printf 'fn()'
else
    skip "busybox printf 'fn()'" "no busybox (Debian: busybox-static)"
fi

# The spawner divides by its first program: the floor, or /bin/true where there is none.
measured=()
for i in "${!names[@]}"; do [ -n "${skips[i]}" ] || measured+=("$i"); done
base=0
[ -z "${skips[0]}" ] || base=$last_fn # /bin/true's row
order=("$base")
for i in "${measured[@]}"; do [ "$i" = "$base" ] || order+=("$i"); done

# The core the pinned run takes: CORE, or of those this script may use, the one least busy
# (user, system, interrupts) over 2 s, and how busy it was.
busy() { awk '/^cpu[0-9]/ { print substr($1, 4), $2 + $3 + $4 + $7 + $8 + $9, $5 + $6 }' /proc/stat; }
busy >"$tmp/busy"
sleep 2
allowed=$(taskset -cp $$ | sed 's/.*: //')
# Each line: core, busy and idle time before, the same core's after.
read -r core share < <(busy | paste -d' ' "$tmp/busy" - |
    awk -v allowed="$allowed" -v want="${CORE:-}" '
    BEGIN {
        n = split(allowed, ranges, ",")
        for (i = 1; i <= n; i++) {
            m = split(ranges[i], ends, "-")
            for (c = ends[1]; c <= ends[m]; c++) ok[c] = 1
        }
    }
    ok[$1] && (want == "" || $1 == want) {
        used = $5 - $2; idle = $6 - $3
        share = used + idle ? 100 * used / (used + idle) : 0
        if (best == "" || share < best_share) { best = $1; best_share = share }
    }
    END { if (best != "") printf "%s %.0f\n", best, best_share }') || true
[ -n "${core:-}" ] || {
    echo "CORE=${CORE:-} is not a core this script may use ($allowed)" >&2
    exit 2
}

# The spawner's arguments for the rows INDEX...: each one's argv, ending at "--".
spawn_args() {
    args=()
    for i in "$@"; do
        eval "argv=(${argvs[i]})"
        args+=("${argv[@]}" --)
    done
    args=("${args[@]:0:${#args[@]}-1}")
}
# Node.js's rows are timed apart, each group beside the floor: a run of Node.js, some 30 ms and
# 40 MiB, leaves the caches to the short run after it, which would be timed with that cost.
native=("$base") node=("$base")
for i in "${order[@]:1}"; do
    case ${names[i]} in
    *"(node)") node+=("$i") ;;
    *) native+=("$i") ;;
    esac
done
groups=("${native[*]}")
[ "${#node[@]}" -eq 1 ] || groups+=("${node[*]}")
times_of() { # ARRAY [taskset -c CORE]: each group's times, into ARRAY by row
    local -n into=$1
    local group rows k
    for group in "${groups[@]}"; do
        read -ra rows <<<"$group"
        spawn_args "${rows[@]}"
        "${@:2}" "$tmp/spawn" times "$rounds" "$block" "${args[@]}" >"$tmp/times"
        for k in "${!rows[@]}"; do
            [ -n "${into[rows[k]]:-}" ] || into[rows[k]]=$(sed -n "$((k + 1))p" "$tmp/times")
        done
    done
}
pinned=() unpinned=() memory=()
load_start=$(cut -d' ' -f1 /proc/loadavg)
times_of pinned taskset -c "$core"
load_pinned=$(cut -d' ' -f1 /proc/loadavg)
times_of unpinned
load_end=$(cut -d' ' -f1 /proc/loadavg)
spawn_args "${order[@]}"
taskset -c "$core" "$tmp/spawn" memory "${args[@]}" >"$tmp/memory"
for k in "${!order[@]}"; do memory[order[k]]=$(sed -n "$((k + 1))p" "$tmp/memory"); done

# Debian's valgrind is a script that adds LD_LIBRARY_PATH, which the loader would search: its
# binary is run where there is one, and adds only LD_PRELOAD of its own library.
valgrind=$(command -v valgrind.bin || command -v valgrind)
instructions() { # PROGRAM [ARG...], in the environment given by the array vars
    env -i "${vars[@]}" "$valgrind" --tool=callgrind --callgrind-out-file=/dev/null "$@" \
        2>&1 >/dev/null | awk '/Collected/ { print $NF }'
}
vars=()
instr=() calls=() writes=() size=()
for i in "${measured[@]}"; do
    eval "argv=(${argvs[i]})"
    instr[i]=$(instructions "${argv[@]}")
    env -i "$(command -v strace)" -f -c -o "$tmp/calls" "${argv[@]}" >/dev/null
    calls[i]=$(awk '$NF == "total" { print $4 }' "$tmp/calls")
    env -i "$(command -v strace)" -f -e trace=write,writev -o "$tmp/writes$i" "${argv[@]}" >/dev/null
    writes[i]=$(grep -cE '^[0-9]* *writev?\(1, ' "$tmp/writes$i" || true)
    if [ -n "${sized[i]}" ]; then
        size[i]=$(stat -c %s "${sized[i]}")
    else
        strip -o "$tmp/stripped" "${argv[0]}"
        size[i]=$(stat -c %s "$tmp/stripped")
    fi
done

cpu=$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1)
echo "$(date -u +%Y-%m-%d), ${cpu:-$(uname -m)}, $(nproc) cores, Linux $(uname -r) $(uname -m);" \
    "$rounds rounds in blocks of $block; pinned to core $core (${share}% busy in the 2 s before)," \
    "load $load_start at its start, $load_pinned at its end; unpinned, $load_end at its end"
versions=$(getconf GNU_LIBC_VERSION 2>/dev/null || true)
versions+=", coreutils $(/usr/bin/printf --version | awk 'NR == 1 { print $NF }')"
command -v busybox >/dev/null && versions+=", BusyBox $(busybox | awk 'NR == 1 { print $2 }')"
command -v node >/dev/null && versions+=", Node.js $(node --version)"
echo "(${versions#, })"
# A row's times, from its line of bench/spawn.c's times: "ratio | gap | ratio | gap | wall | CPU".
row_times() {
    awk -v t="$1" '
        function ratio(x) { return sprintf(x >= 100 ? "%.0f" : x >= 10 ? "%.1f" : "%.2f", x) }
        function spread(m, lo, hi) { return ratio(m) " (" ratio(lo) "–" ratio(hi) ")" }
        function time(us) { return us >= 1000 ? sprintf("%.1f ms", us / 1000) : sprintf("%.0f µs", us) }
        function gap(m, lo, hi) {
            if (m >= 1000) return sprintf("%.1f ms (%.1f–%.1f)", m / 1000, lo / 1000, hi / 1000)
            return sprintf(m >= 100 ? "%.0f µs (%.0f–%.0f)" : "%.1f µs (%.1f–%.1f)", m, lo, hi)
        }
        BEGIN {
            split(t, f, " ")
            printf "%s | %s | %s | %s | %s | %s", spread(f[2], f[3], f[4]), gap(f[5], f[6], f[7]),
                spread(f[9], f[10], f[11]), gap(f[12], f[13], f[14]), time(f[1]), time(f[8])
        }'
}
floor=${names[base]%%:*}
echo
echo "Pinned to core $core, with the spawner:"
echo
echo "| program | wall × $floor | wall − $floor | CPU × $floor | CPU − $floor | wall | CPU | instructions | syscalls | writes to fd 1 | peak RSS | faults | stripped |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for i in "${!names[@]}"; do
    if [ -n "${skips[i]}" ]; then
        echo "| ${names[i]} | skipped: ${skips[i]} | | | | | | | | | | | |"
        continue
    fi
    read -r hwm faulted <<<"${memory[i]}"
    awk -v n="${instr[i]}" -v s="${calls[i]}" -v o="${writes[i]}" -v z="${size[i]}" \
        -v name="${names[i]}" -v t="$(row_times "${pinned[i]}")" -v h="$hwm" -v f="$faulted" '
        function bytes(n) { return n >= 1024 ? sprintf("%.1f KiB", n / 1024) : n " B" }
        BEGIN { printf "| %s | %s | %d | %d | %d | %d KiB | %d | %s |\n", name, t, n, s, o, h, f, bytes(z) }'
done
echo
echo "Unpinned, where the kernel puts the spawner and each program:"
echo
echo "| program | wall × $floor | wall − $floor | CPU × $floor | CPU − $floor | wall | CPU |"
echo "|---|---:|---:|---:|---:|---:|---:|"
for i in "${measured[@]}"; do
    echo "| ${names[i]} | $(row_times "${unpinned[i]}") |"
done

# The environment's share, measured once for each of fn's native programs: the instructions
# with 100 variables of 35 bytes against none.
echo
for ((i = first_fn; i < last_fn; i++)); do
    if [ -z "${skips[i]}" ] && [ -z "${sized[i]}" ]; then
        eval "argv=(${argvs[i]})"
        vars=()
        none=$(instructions "${argv[@]}")
        for v in $(seq 100); do vars+=("$(printf 'VAR%03d=%028d' "$v" 0)"); done
        echo "- ${names[i]}: $((($(instructions "${argv[@]}") - none) / 100)) instructions more" \
            "for each variable"
    fi
done
for ((i = first_fn; i < last_fn; i++)); do
    if [ -z "${skips[i]}" ] && [ "${names[i]}" != "empty module (node)" ]; then
        echo
        echo "${names[i]}: its writes to standard output"
        echo
        sed -nE 's/^[0-9]* *(writev?\(1, .*)/    \1/p' "$tmp/writes$i"
    fi
done
