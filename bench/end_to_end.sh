#!/usr/bin/env bash
# End-to-end tabulation benchmark: what a payroll department waits for, measured from outside.
# For demo databases of 1,000, 10,000 and 50,000 employees (created once, kept in the build folder)
# it starts `veltra-appserver serve`, runs `vnmvadar tabulate` over the last twelve months of the
# accumulated payroll of company 1 with the session's workers and with one worker, files downloaded
# into a local folder, and compares each run with the floor: one aggregate query of the same totals
# written to CSV by the sqlite3 tool (psql for PostgreSQL, at 10,000 employees). Printed per run:
# seconds, floor seconds, the ratio, contracts per second and the peak resident size of the server
# and of the client.
#
#   bench/end_to_end.sh [BUILD_DIR]       (default: build)
#   E2E_SIZES="1000 10000"   sizes to run          E2E_PG=0       skip PostgreSQL
#   E2E_SERVER_WORKERS=N     the server's worker count (what the session allows; default 8)
set -euo pipefail
# a failing command inside $(...) ends the script too (a failed init must not pass unnoticed)
shopt -s inherit_errexit

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
server_bin=$(find "$build" -type f -name veltra-appserver -perm -u+x | head -1)
client_bin=$(find "$build" -type f -name vnmvadar -perm -u+x | head -1)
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

cleanup() {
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
    local name=demo_$1
    if ! pg_run psql -h 127.0.0.1 -p "$pg_port" -U veltra -d postgres -tAc \
        "SELECT 1 FROM pg_database WHERE datname = '$name'" | grep -q 1; then
        echo "creating the PostgreSQL demo database of $1 employees" >&2
        pg_run psql -h 127.0.0.1 -p "$pg_port" -U veltra -d postgres -qc "CREATE DATABASE $name" >/dev/null
        "$server_bin" init --db "$(pg_url "$name")" --demo --employees "$1" \
            --password "$VELTRA_PASSWORD" >/dev/null || { echo "init failed for $name" >&2; exit 1; }
    fi
    pg_url "$name"
}

# The year: the twelve months that end with the month of company 1's latest accumulated payroll.
year_of() {  # $1 latest movement date (YYYY-MM-DD...) -> "from to next"
    local last=${1:0:7}-01
    local to next from
    next=$(date -d "$last +1 month" +%F)
    to=$(date -d "$next -1 day" +%F)
    from=$(date -d "$next -12 month" +%F)
    echo "$from $to $next"
}

# The floor: the same totals (per contract, concept and kind, with the employee's name) in one query.
floor_sql() {  # $1 from  $2 next day  $3 date literal form (sqlite | pg)
    local a=$1 b=$2
    [[ $3 == pg ]] && { a="TIMESTAMP '$1'"; b="TIMESTAMP '$2'"; } || { a="'$1 00:00:00'"; b="'$2 00:00:00'"; }
    cat <<SQL
SELECT A.COD_EMPL, A.NRO_CONT, B.NOM_EMPL, B.APE_EMPL, M.COD_CONC, M.TIP_CONC,
       SUM(M.CAN_CONC), SUM(CAST(ROUND(M.VAL_CONC * 100) AS BIGINT)), COUNT(*)
  FROM NM_CONTR A
  JOIN BI_EMPLE B ON B.COD_EMPR = A.COD_EMPR AND B.COD_EMPL = A.COD_EMPL
  JOIN NM_ACUMU M ON M.COD_EMPR = A.COD_EMPR AND M.COD_EMPL = A.COD_EMPL AND M.NRO_CONT = A.NRO_CONT
 WHERE A.COD_EMPR = 1 AND M.FEC_ACUM >= $a AND M.FEC_ACUM < $b
   AND M.TIP_NOMI IN ('N','V','D','A','C','X','E','P')
 GROUP BY A.COD_EMPL, A.NRO_CONT, B.NOM_EMPL, B.APE_EMPL, M.COD_CONC, M.TIP_CONC
 ORDER BY A.COD_EMPL, A.NRO_CONT, M.COD_CONC, M.TIP_CONC;
SQL
}

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc -l; }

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
    echo "the server did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
}
stop_server() {  # prints the server's peak resident size in MB
    local kb
    kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$server_pid/status" 2>/dev/null || echo 0)
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
    echo $((kb / 1024))
}

results=()
failed=()
run_case() {  # $1 label  $2 database URL  $3 floor seconds  $4 from  $5 to  $6.. extra client options
    local label=$1 url=$2 floor=$3 from=$4 to=$5
    shift 5
    start_server "$url"
    rm -rf "$work/out"
    local t0 t1 rc=0
    t0=$(now)
    /usr/bin/time -f "%M" -o "$work/client.rss" "$client_bin" tabulate --server "127.0.0.1:$port" \
        --user SUPERVIS --company 1 --from "$from" --to "$to" --source acumulados --out "$work/out" "$@" \
        >"$work/client.log" 2>"$work/client.err" || rc=$?
    t1=$(now)
    local server_mb client_mb secs contracts files
    server_mb=$(stop_server)
    client_mb=$(($(tail -1 "$work/client.rss") / 1024))
    secs=$(elapsed "$t0" "$t1")
    contracts=$(sed -n 's/^Nro\. Registros ( \([0-9]*\)).*/\1/p' "$work/client.log" | head -1)
    files=$(find "$work/out" -type f 2>/dev/null | wc -l || true)
    if [[ $rc != 0 ]]; then
        echo "vnmvadar failed ($rc) in $label:" >&2
        tail -5 "$work/client.log" "$work/client.err" >&2
        failed+=("$label (vnmvadar exit status $rc)")
    fi
    local line
    line=$(printf "%-34s %9d %8.2f %8.2f %7.1fx %11.0f %9d %9d %7d" "$label" "${contracts:-0}" "$secs" \
        "$floor" "$(echo "$secs / $floor" | bc -l)" "$(echo "${contracts:-0} / $secs" | bc -l)" \
        "$server_mb" "$client_mb" "$files")
    [[ $rc != 0 ]] && line="$line  FAILED ($rc)"
    echo "$line"
    results+=("$line")
    rm -rf "$work/out" "$work/files"
}

header() {
    printf "%-34s %9s %8s %8s %8s %11s %9s %9s %7s\n" "run" "contracts" "seconds" "floor" "ratio" \
        "contracts/s" "server MB" "client MB" "files"
}

echo "cores: $(nproc); server workers: $server_workers; load: $(cut -d' ' -f1-3 /proc/loadavg)"
header
for n in $sizes; do
    db=$(ensure_sqlite "$n")
    read -r from to next < <(year_of "$(sqlite3 "$db" "SELECT MAX(FEC_ACUM) FROM NM_ACUMU WHERE COD_EMPR = 1")")
    t0=$(now)
    sqlite3 "$db" -cmd ".mode csv" -cmd ".output $work/floor.csv" "$(floor_sql "$from" "$next" sqlite)"
    floor=$(elapsed "$t0" "$(now)")
    rm -f "$work/floor.csv"
    run_case "sqlite $n, session's workers" "sqlite:$db" "$floor" "$from" "$to"
    run_case "sqlite $n, 1 worker" "sqlite:$db" "$floor" "$from" "$to" --workers 1
done

if [[ ${E2E_PG:-1} != 0 ]]; then
    if pg_start; then
        url=$(ensure_pg 10000)
        last=$(pg_run psql -h 127.0.0.1 -p "$pg_port" -U veltra -d demo_10000 -tAc \
            "SELECT MAX(FEC_ACUM) FROM NM_ACUMU WHERE COD_EMPR = 1")
        read -r from to next < <(year_of "$last")
        floor_sql "$from" "$next" pg >"$work/floor.sql"
        chmod a+r "$work/floor.sql"
        t0=$(now)
        pg_run psql -h 127.0.0.1 -p "$pg_port" -U veltra -d demo_10000 -qAt -F, -f "$work/floor.sql" \
            >"$work/floor.csv"
        floor=$(elapsed "$t0" "$(now)")
        rm -f "$work/floor.csv" "$work/floor.sql"
        run_case "postgresql 10000, session's workers" "$url" "$floor" "$from" "$to"
        run_case "postgresql 10000, 1 worker" "$url" "$floor" "$from" "$to" --workers 1
        pg_stop
    else
        echo "PostgreSQL server binaries not found: skipped" >&2
    fi
fi

echo
echo "summary"
header
printf "%s\n" "${results[@]}"
if ((${#failed[@]} > 0)); then
    echo
    echo "${#failed[@]} runs failed:" >&2
    printf "  %s\n" "${failed[@]}" >&2
    exit 1
fi
