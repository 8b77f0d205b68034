#!/usr/bin/env bash
# End-to-end tabulation benchmark: what a payroll department waits for, measured from outside.
# For demo databases of 1,000, 10,000 and 50,000 employees (created once, kept in the build folder)
# it starts `veltra-appserver serve`, runs `vnmvadar tabulate` over the last twelve months of the
# accumulated payroll of company 1 with the session's workers and with one worker, files downloaded
# into a local folder, and compares each run with the floor: one aggregate query of the same totals
# written to CSV by the sqlite3 tool (psql for PostgreSQL, at 10,000 employees), and the parallel
# floor: the same query split in as many employee ranges as the run has workers, run at once on as
# many sqlite3 processes (psql sessions). Printed per run: seconds, both floors and the run's ratio
# to each, contracts per second, the peak resident size of the server and of the client, and
# whether every amount of the run's CSV equals the floor's aggregate (bench/csv_vs_floor.py). Then
# the phases of the run with the session's workers, from the server's log of its calls and as the
# client saw them (VELTRA_PHASES).
# A failed run, floor or comparison stops the benchmark with its message and exit status 1.
#
#   bench/end_to_end.sh [BUILD_DIR]       (default: build)
#   E2E_SIZES="1000 10000"   sizes to run          E2E_PG=0       skip PostgreSQL
#   E2E_SERVER_WORKERS=N     the server's worker count (what the session allows; default 8)
#   E2E_PG_SIZES="10000"     PostgreSQL sizes to run
set -euo pipefail
# a failing command inside $(...) ends the script too (a failed init must not pass unnoticed)
shopt -s inherit_errexit

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
# the build's own programs, not the copies a package build leaves in its staging folder
built() { find "$build" -path '*/_CPack_Packages' -prune -o -type f -name "$1" -perm -u+x -print | head -1; }
server_bin=$(built veltra-appserver)
client_bin=$(built vnmvadar)
[[ -x $server_bin && -x $client_bin ]] || { echo "build veltra-appserver and vnmvadar first" >&2; exit 1; }
sizes=${E2E_SIZES:-"1000 10000 50000"}
server_workers=${E2E_SERVER_WORKERS:-8}
work=$build/bench-e2e
mkdir -p "$work"
export VELTRA_ROOT=$work/root
export VELTRA_PASSWORD=Clave-Banco-Bench-1
export QT_QPA_PLATFORM=offscreen
port=$((27000 + RANDOM % 2000))
server_pid=
floor_pids=()

cleanup() {
    for p in "${floor_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    rm -rf "$work/files" "$work/out" "$VELTRA_ROOT"
    pg_stop
}
trap cleanup EXIT

# ---- PostgreSQL: a cluster of its own in the build folder, run by the postgres user ----------------
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
pg_dir=$work/pg
pg_port=$((29000 + RANDOM % 2000))
pg_started=0
pg_run() { if [[ $(id -u) == 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi; }
pg_start() {
    [[ -x $pg_bin/pg_ctl ]] || return 1
    if [[ ! -d $pg_dir/data ]]; then
        mkdir -p "$pg_dir/data" "$pg_dir/sock"
        [[ $(id -u) == 0 ]] && chown -R postgres "$pg_dir"
        chmod 700 "$pg_dir/data"
        pg_run "$pg_bin/initdb" -D "$pg_dir/data" -U veltra --auth=trust -E UTF8 --locale=C.UTF-8 \
            --no-sync >/dev/null
    fi
    pg_run "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/log" -w -t 60 \
        -o "-p $pg_port -h 127.0.0.1 -k $pg_dir/sock -c max_connections=300 -c shared_buffers=128MB" \
        start >/dev/null
    pg_started=1
}
pg_stop() {
    if [[ $pg_started == 1 ]]; then
        pg_run "$pg_bin/pg_ctl" -D "$pg_dir/data" -m fast -w stop >/dev/null || true
        pg_started=0
    fi
}
pg_url() { echo "postgresql://veltra@127.0.0.1:$pg_port/$1"; }

# the year, the floor's statement and its employee ranges, the phases of a run
source "$here/bench/bench_lib.sh"

# ---- the database and its dates --------------------------------------------------------------------
ensure_sqlite() {  # $1 employees -> prints the database path
    local db=$work/demo-$1.db
    if [[ ! -s $db ]]; then
        echo "creating the demo database of $1 employees (kept in $db)" >&2
        "$server_bin" init --db "sqlite:$db" --demo --employees "$1" --password "$VELTRA_PASSWORD" \
            >/dev/null
    fi
    echo "$db"
}
ensure_pg() {  # $1 employees -> prints the database URL
    # named by the generator's version: a changed generator makes a new one, older ones go
    local name=demo_$1_$(generator_key "$here") old
    for old in $(pg_run psql -h 127.0.0.1 -p "$pg_port" -U veltra -d postgres -tAc \
        "SELECT datname FROM pg_database WHERE datname ~ '^demo_$1(_[0-9a-f]+)?\$' AND datname <> '$name'"); do
        pg_run psql -h 127.0.0.1 -p "$pg_port" -U veltra -d postgres -qc "DROP DATABASE $old" >/dev/null
    done
    if ! pg_run psql -h 127.0.0.1 -p "$pg_port" -U veltra -d postgres -tAc \
        "SELECT 1 FROM pg_database WHERE datname = '$name'" | grep -q 1; then
        echo "creating the PostgreSQL demo database of $1 employees" >&2
        pg_run psql -h 127.0.0.1 -p "$pg_port" -U veltra -d postgres -qc "CREATE DATABASE $name" >/dev/null
        "$server_bin" init --db "$(pg_url "$name")" --demo --employees "$1" \
            --password "$VELTRA_PASSWORD" >/dev/null || { echo "init failed for $name" >&2; exit 1; }
    fi
    pg_url "$name"
}

now() { date +%s.%N; }
# what the client printed under VELTRA_PHASES: "name S" pairs on one line
client_phases() { sed -n 's/.*PHASE *\([0-9.]*\) \(.*\)$/\2 \1;/p' "$1" | tr '\n' ' '; }
elapsed() { echo "$2 - $1" | bc -l; }

die() {  # $@ message: the figures so far, the message, exit status 1
    if ((${#results[@]} > 0)); then
        echo
        echo "summary so far"
        header
        printf "%s\n" "${results[@]}"
    fi
    echo >&2
    printf "benchmark stopped: %s\n" "$*" >&2
    exit 1
}

# The parallel floor: fn INDEX FIRST PAST for each of the ranges, all at once, each writing its
# part to standard output; sets pfloor to the seconds from the first start to the last end. The
# parts joined must equal the single query's output ($work/floor.csv).
parallel_floor() {  # $1 label  $2 fn  $3 ranges (lines of "first past")
    local label=$1 fn=$2 ranges=$3 t0 t1 i=0 lo hi rc
    rm -f "$work"/floor-part-*.csv "$work"/floor-part-*.err
    floor_pids=()
    t0=$(now)
    while read -r lo hi; do
        "$fn" "$i" "$lo" "$hi" >"$work/floor-part-$i.csv" 2>"$work/floor-part-$i.err" &
        floor_pids+=($!)
        i=$((i + 1))
    done <<<"$ranges"
    for i in "${!floor_pids[@]}"; do
        rc=0
        wait "${floor_pids[$i]}" || rc=$?
        if [[ $rc != 0 || -s $work/floor-part-$i.err ]]; then
            floor_pids=()
            die "the parallel floor of $label failed (part $i, exit status $rc): $(head -5 "$work/floor-part-$i.err")"
        fi
    done
    t1=$(now)
    floor_pids=()
    local parts=("$work"/floor-part-*.csv)
    # the parts in range order
    for ((i = 0; i < ${#parts[@]}; i++)); do cat "$work/floor-part-$i.csv"; done >"$work/floor-joined.csv"
    cmp -s "$work/floor-joined.csv" "$work/floor.csv" ||
        die "the parallel floor of $label does not give the single query's rows"
    rm -f "$work"/floor-part-*.csv "$work"/floor-part-*.err "$work/floor-joined.csv"
    pfloor=$(elapsed "$t0" "$t1")
}

# ---- one run -----------------------------------------------------------------------------------------
start_server() {  # $1 database URL
    rm -rf "$work/files"
    "$server_bin" serve --db "$1" --listen "127.0.0.1:$port" --files "$work/files" \
        --workers "$server_workers" >"$work/server.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 1 300); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.1
    done
    die "the server did not start: $(tail -20 "$work/server.log")"
}
stop_server() {  # sets server_mb to the server's peak resident size in MB
    local kb
    kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$server_pid/status" 2>/dev/null || echo 0)
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
    server_mb=$((kb / 1024))
}

results=()
phases=()
# $1 label  $2 database URL  $3 floor seconds  $4 parallel floor seconds  $5 from  $6 to
# $7.. extra client options
run_case() {
    local label=$1 url=$2 floor=$3 pfloor=$4 from=$5 to=$6
    shift 6
    start_server "$url"
    rm -rf "$work/out"
    local t0 t1 rc=0
    t0=$(now)
    VELTRA_PHASES=1 /usr/bin/time -f "%M" -o "$work/client.rss" "$client_bin" tabulate --server "127.0.0.1:$port" \
        --user SUPERVIS --company 1 --from "$from" --to "$to" --source acumulados --out "$work/out" "$@" \
        >"$work/client.log" 2>"$work/client.err" || rc=$?
    t1=$(now)
    local client_mb secs contracts files csv check
    stop_server
    if [[ $rc != 0 ]]; then
        die "vnmvadar failed (exit status $rc) in $label:
$(tail -n 5 "$work/client.log" "$work/client.err")"
    fi
    client_mb=$(($(tail -1 "$work/client.rss") / 1024))
    secs=$(elapsed "$t0" "$t1")
    [[ $label == *"session's workers" ]] && phases+=("$label, $(printf "%.2f" "$secs") s:" "$(phase_times "$work/server.log")"
        "  the client's phases, seconds since its start: $(client_phases "$work/client.err")")
    contracts=$(sed -n 's/^Nro\. Registros ( \([0-9]*\)).*/\1/p' "$work/client.log" | head -1)
    files=$(find "$work/out" -type f | wc -l)
    csv=$(find "$work/out" -type f -name '*.csv' | head -1)
    [[ -n $csv ]] || die "the run $label downloaded no CSV file"
    check=$("$here/bench/csv_vs_floor.py" "$csv" "$work/floor.csv") ||
        die "the CSV of $label differs from the floor: $check"
    local line
    line=$(printf "%-34s %9d %8.2f %8.2f %6.1fx %8.3f %6.1fx %11.0f %9d %9d %7d %s" "$label" \
        "${contracts:-0}" "$secs" "$floor" "$(echo "$secs / $floor" | bc -l)" "$pfloor" \
        "$(echo "$secs / $pfloor" | bc -l)" "$(echo "${contracts:-0} / $secs" | bc -l)" \
        "$server_mb" "$client_mb" "$files" "equal")
    echo "$line"
    results+=("$line")
    rm -rf "$work/out" "$work/files"
}

header() {
    printf "%-34s %9s %8s %8s %7s %8s %7s %11s %9s %9s %7s %s\n" "run" "contracts" "seconds" "floor" \
        "ratio" "parallel" "ratio" "contracts/s" "server MB" "client MB" "files" "CSV"
}

# One size on one engine: both floors, the two runs, the phase times.
# $1 label  $2 database URL  $3 from  $4 to  $5 single floor fn  $6 parallel floor part fn  $7 codes fn
measure() {
    local label=$1 url=$2 from=$3 to=$4 single=$5 part=$6 codes=$7 t0 floor ranges
    t0=$(now)
    "$single" >"$work/floor.csv" 2>"$work/floor.err" || die "the floor of $label failed: $(head -5 "$work/floor.err")"
    [[ -s $work/floor.err ]] && die "the floor of $label failed: $(head -5 "$work/floor.err")"
    floor=$(elapsed "$t0" "$(now)")
    [[ -s $work/floor.csv ]] || die "the floor of $label found no movement"
    ranges=$("$codes" | ranges_of "$server_workers") || die "no employee ranges for $label"
    parallel_floor "$label" "$part" "$ranges"
    run_case "$label, session's workers" "$url" "$floor" "$pfloor" "$from" "$to"
    # one worker: its parallel floor is the single query
    run_case "$label, 1 worker" "$url" "$floor" "$floor" "$from" "$to" --workers 1
    rm -f "$work/floor.csv" "$work/floor.err"
}

echo "cores: $(nproc); server workers: $server_workers; load: $(cut -d' ' -f1-3 /proc/loadavg)"
header
for n in $sizes; do
    db=$(ensure_sqlite "$n")
    read -r from to next < <(year_of "$(sqlite3 "$db" "SELECT MAX(FEC_ACUM) FROM NM_ACUMU WHERE COD_EMPR = 1")")
    sqlite_single() { sqlite3 -bail "$db" -cmd ".mode csv" "$(floor_sql "$from" "$next" sqlite)"; }
    sqlite_part() { sqlite3 -bail "$db" -cmd ".mode csv" "$(floor_sql "$from" "$next" sqlite "$2" "$3")"; }
    sqlite_codes() { sqlite3 -bail "$db" "$(employee_codes_sql)"; }
    measure "sqlite $n" "sqlite:$db" "$from" "$to" sqlite_single sqlite_part sqlite_codes
done

if [[ ${E2E_PG:-1} != 0 ]]; then
    if pg_start; then
        for n in ${E2E_PG_SIZES:-10000}; do
            url=$(ensure_pg "$n")
            pg_db=${url##*/}
            pg_sql() { pg_run psql -h 127.0.0.1 -p "$pg_port" -U veltra -d "$pg_db" -X -q -v ON_ERROR_STOP=1 "$@"; }
            last=$(pg_sql -tAc "SELECT MAX(FEC_ACUM) FROM NM_ACUMU WHERE COD_EMPR = 1")
            read -r from to next < <(year_of "$last")
            pg_single() { pg_sql --csv -t -c "$(floor_sql "$from" "$next" pg)"; }
            pg_part() { pg_sql --csv -t -c "$(floor_sql "$from" "$next" pg "$2" "$3")"; }
            pg_codes() { pg_sql -tAc "$(employee_codes_sql)"; }
            measure "postgresql $n" "$url" "$from" "$to" pg_single pg_part pg_codes
        done
        pg_stop
    else
        echo "PostgreSQL server binaries not found: skipped" >&2
    fi
fi

echo
echo "summary (ratio: the run's seconds over the floor's; parallel: the floor in as many employee"
echo "ranges as the run has workers, run at once; CSV: every amount equals the floor's aggregate)"
header
printf "%s\n" "${results[@]}"
if ((${#phases[@]} > 0)); then
    echo
    echo "the phases of the runs with the session's workers, from the server's log of its calls"
    printf "%s\n" "${phases[@]}"
fi
