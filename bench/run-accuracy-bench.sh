#!/usr/bin/env bash
# The clock each program leaves: pendulix, Pendulix.exe under Wine and `rdate -s` against the
# fixture server with chosen delays, inside one sandbox (the kernel refuses every setting).
#   bench/run-accuracy-bench.sh LINUX_BUILD [WINDOWS_BUILD] [-- accuracy_bench.py options]
# LINUX_BUILD holds bin/pendulix; WINDOWS_BUILD holds bin/Pendulix.exe. Figures: README.md.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: $0 LINUX_BUILD [WINDOWS_BUILD] [-- --runs N --cases normal,two-readings,daytime-late,old-answer]"
linux=$(cd "${1:?$usage}" && pwd)
shift
args=(--pendulix "$linux/bin/pendulix")
sandbox=(--online --hosts time.nist.gov)
if [ $# -gt 0 ] && [ "$1" != -- ]; then
    args+=(--exe "$(cd "$1" && pwd)/bin/Pendulix.exe")
    sandbox+=(--wine --x11)
    shift
fi
[ "${1:-}" = -- ] && shift
command -v rdate >/dev/null || [ -x /usr/sbin/rdate ] || {
    echo "run-accuracy-bench.sh: rdate missing; run scripts/setup" >&2
    exit 1
}
"$here/../scripts/sandbox" "${sandbox[@]}" python3 "$here/accuracy_bench.py" "${args[@]}" "$@"
