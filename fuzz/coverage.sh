#!/bin/bash
# Which reader functions the fuzz targets never reach. Runs every target once over its seeds, its regression
# inputs and the corpus its CTest run grew (if any), in a build configured with coverage:
#
#   cmake -S . -B build-fuzzcov -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
#         -DCMAKE_CXX_COMPILER=clang++ -DVLR_FUZZ=ON -DVLR_FUZZ_COVERAGE=ON -DVLR_BUILD_TESTS=OFF
#   cmake --build build-fuzzcov
#   fuzz/coverage.sh build-fuzzcov [corpus build]
#
# The corpus build (default build-fuzz) is where `ctest -L fuzz` left each target's grown corpus, under
# fuzz/work/<target>/corpus. Prints, per target, the share of the reader files' functions it reaches, then
# every function of the reader files that no target reaches, leaving out those that only write, send, trace,
# or get and set a member.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-fuzzcov}" && pwd) || exit 2
grown=$(cd "${2:-$here/build-fuzz}" 2>/dev/null && pwd)
profdata=$(command -v llvm-profdata || command -v llvm-profdata-14)
cov=$(command -v llvm-cov || command -v llvm-cov-14)
[ -n "$profdata" ] && [ -n "$cov" ] || { echo "coverage.sh: llvm-profdata and llvm-cov are needed" >&2; exit 2; }

# The files that read bytes from a file or a device, and the functions in them that only write, send, trace or
# describe (the targets feed input; what goes out is not theirs to reach).
readers='code/Xml/(X[A-Za-z]*Handler|XmlHandler|XControlCounter|XChasisFinder)\.|code/Protocol/(PVLDProtocolReplies|PKVEXProtocolReplies|PKVEXProtocolTelemetry|PVRA60Protocol|PFileProtocol)\.|code/Amplifier/(KvexTelemetryFrame|KvexRestApiRepository|KvexModelRepository)\.|code/Interface/(ITcpClient|ITcpClientThread|IUDPClient|IUDPClientThread|IRestAPIClient|IWebSocketClient)\.|code/Utilities/(UArchive|UArchiveHeader|UArchiveHeaderRecord|UInflate)\.|code/Hardware/(HRCGroup|HRCGroupInfo|HRCRoom|RCCombo|RCGroup|RoomInfo)\.'
outgoing='[Ww]rite|[Ss]end|[Bb]uild|[Tt]race|qt_|metaObject|::~|getProtocolName|getTransformType|::get[A-Z][A-Za-z]*$|::set[A-Z][A-Za-z]*$|::is[A-Z][A-Za-z]*$'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
objects=()
for program in "$build"/fuzz/fuzz_*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    target=$(basename "$program")
    inputs=("$here/fuzz/corpus/$target" "$here/fuzz/regressions/$target")
    [ -d "$grown/fuzz/work/$target/corpus" ] && inputs+=("$grown/fuzz/work/$target/corpus")
    existing=()
    for d in "${inputs[@]}"; do [ -d "$d" ] && existing+=("$d"); done
    (cd "$work" && LLVM_PROFILE_FILE="$work/$target.profraw" ASAN_OPTIONS=detect_leaks=0 \
        timeout 900 "$program" -runs=0 -timeout=10 -rss_limit_mb=2048 "${existing[@]}" > "$work/$target.log" 2>&1) || { echo "$target: the run failed:"; tail -5 "$work/$target.log"; }
    "$profdata" merge -sparse "$work/$target.profraw" -o "$work/$target.profdata"
    share=$("$cov" report "$program" -instr-profile="$work/$target.profdata" 2>/dev/null \
        | grep -E "$readers" | sort -u | awk '{ f += $5; m += $6 } END { if (f) printf "%d of %d functions (%.0f %%)", f - m, f, 100 * (f - m) / f }')
    inputs_count=$(grep -o "INITED.*\|Done [0-9]* runs" "$work/$target.log" | tail -1)
    echo "$target: reaches $share of the reader files; $inputs_count"
    objects+=("$program")
done
[ ${#objects[@]} -gt 0 ] || { echo "coverage.sh: no fuzz targets in $build/fuzz" >&2; exit 2; }

"$profdata" merge -sparse "$work"/*.profdata -o "$work/all.profdata"
echo
echo "reader functions that no target reaches:"
args=()
for o in "${objects[@]:1}"; do args+=(-object "$o"); done
"$cov" export "${objects[0]}" "${args[@]}" -instr-profile="$work/all.profdata" -skip-expansions 2>/dev/null \
    | python3 -c '
import json, re, subprocess, sys
readers = re.compile(sys.argv[1])
outgoing = re.compile(sys.argv[2])
data = json.load(sys.stdin)
# Each target carries its own copy of a function: it counts as reached when any copy ran.
counts = {}
for export in data["data"]:
    for function in export["functions"]:
        files = [f for f in function["filenames"] if readers.search(f)]
        if files:
            key = (files[0], function["name"])
            counts[key] = max(counts.get(key, 0), function["count"])
never = {}
for (path, name), count in counts.items():
    if count == 0:
        never.setdefault(path, set()).add(name)
names = sorted({n for ns in never.values() for n in ns})
demangled = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout.split("\n")
plain = dict(zip(names, demangled))
for path in sorted(never):
    shown = sorted({re.sub(r"\(.*", "", plain.get(n, n)) for n in never[path]})
    shown = [n for n in shown if not outgoing.search(n)]
    if shown:
        print("  %s: %s" % (re.sub(r".*/code/", "code/", path), ", ".join(shown)))
' "$readers" "$outgoing"
