#!/usr/bin/env bash
# PostgreSQL at scale, on two servers: demo databases of several companies (50,000 and 200,000
# employees by default, 60 % of them in company 1 and the rest evenly over the others) served by
# two `veltra-appserver serve` processes of one database and one files folder behind nginx with a
# round-robin upstream, as a load-balanced installation runs (their bounds on a client's answer
# raised for a company of 120,000 contracts: its selection is some 100 MB). Each database is made once and kept
# in the benchmark's cluster, named by its size, its company count and a digest of the demo
# generator's sources and the schema (a changed generator makes a new one; older ones are dropped).
# Measured and printed, each goal with its ratio and whether it is met:
#   - the time to make each database (goal: under 5 minutes);
#   - a year of company 1 at each size with the session's workers, beside one psql aggregate of the
#     same totals and the same aggregate in as many employee ranges as the run has workers, run at
#     once (the parallel floor); every amount of the run's CSV must equal the floor's
#     (bench/csv_vs_floor.py). Goals: the smallest size within 2x of its parallel floor; each
#     larger one within 1.1x of linear (4.4x the 50,000 run's time at 200,000); every server's
#     peak resident size under 1 GB and the client's under 500 MB;
#   - five runs of five other companies started together, each beside the same run alone (goal:
#     within 1.5x, no error, the same files: names and CSV);
#   - a run of company 2 of the largest database while company 1's run of it goes on, beside
#     the same run alone (goal: slowed by at most 20 %).
# A failed run, floor or comparison stops the benchmark with its message and exit status 1; a goal
# not met is printed as such and makes the exit status 2.
#
#   bench/companies.sh [BUILD_DIR]        (default: build)
#   COMPANIES_SIZES="50000 200000"  database sizes (the first is the reference of the linear goal)
#   COMPANIES_COUNT=6               companies per database (at least 6 for the five-run goal)
#   COMPANIES_WORKERS=8             the servers' worker count (what the session allows)
#   COMPANIES_DB_CONNECTIONS=N      each server's --db-connections (default 10 per worker)
#   COMPANIES_WORK=DIR              the cluster and the runs (default BUILD_DIR/bench-companies)
#   COMPANIES_GOALS="scale concurrent fair"   the goals to measure beyond making the databases
#   COMPANIES_CLIENT_WRAPPER="heaptrack -o F"  a program the client runs under (a profiler)
set -euo pipefail
shopt -s inherit_errexit

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
server_bin=$(find "$build" -type f -name veltra-appserver -perm -u+x | head -1)
client_bin=$(find "$build" -type f -name vnmvadar -perm -u+x | head -1)
[[ -x $server_bin && -x $client_bin ]] || { echo "build veltra-appserver and vnmvadar first" >&2; exit 1; }
[[ -x /usr/sbin/nginx ]] || { echo "nginx is not installed" >&2; exit 1; }
sizes=${COMPANIES_SIZES:-"50000 200000"}
company_count=${COMPANIES_COUNT:-6}
workers=${COMPANIES_WORKERS:-8}
goals=${COMPANIES_GOALS:-"scale concurrent fair"}
# each worker call holds a connection of each pool of its server for the whole call: room for
# five runs' workers on either server (the reader's pool is half of this)
connections=${COMPANIES_DB_CONNECTIONS:-$((10 * workers))}
work=${COMPANIES_WORK:-$build/bench-companies}
mkdir -p "$work"
work=$(cd "$work" && pwd)
export VELTRA_ROOT=$work/root
export VELTRA_PASSWORD=Clave-Banco-Bench-1
export QT_QPA_PLATFORM=offscreen
source "$here/bench/bench_lib.sh"

server_pids=()
nginx_pid=
floor_pids=()
run_pids=()
unmet=0
cleanup() {
    for p in "${run_pids[@]}" "${floor_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    stop_servers
    # the root keeps the server key the kept databases were made with
    rm -rf "$work/files" "$work/runs" "$work/nginx"
    pg_stop
}
trap cleanup EXIT

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc -l; }
die() {
    echo >&2
    printf "benchmark stopped: %s\n" "$*" >&2
    exit 1
}
# goal NAME VALUE LIMIT UNIT: prints the goal, its figure against its limit and whether it is met
goal() {
    local met=no
    if (($(echo "$2 <= $3" | bc -l))); then met=yes; else unmet=1; fi
    printf "GOAL %-64s %10.2f %-2s (limit %8.2f): %s\n" "$1" "$2" "$4" "$3" "$met"
}

# ---- PostgreSQL: a cluster of the benchmark's own, kept with its databases -----------------------
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[[ -x $pg_bin/pg_ctl ]] || { echo "PostgreSQL server binaries not found" >&2; exit 1; }
pg_dir=$work/pg
# a port nobody listens on (the machine is shared)
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
pg_port=$(free_port)
pg_started=0
pg_run() { if [[ $(id -u) == 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi; }
pg_start() {
    if [[ ! -d $pg_dir/data ]]; then
        mkdir -p "$pg_dir/data" "$pg_dir/sock"
        [[ $(id -u) == 0 ]] && chown -R postgres "$pg_dir"
        chmod 700 "$pg_dir/data"
        pg_run "$pg_bin/initdb" -D "$pg_dir/data" -U veltra --auth=trust -E UTF8 --locale=C.UTF-8 \
            --no-sync >/dev/null
    fi
    # another program may take the free port first: a few tries
    for _ in 1 2 3 4 5; do
        if pg_run "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/log" -w -t 60 \
            -o "-p $pg_port -h 127.0.0.1 -k $pg_dir/sock -c max_connections=300 -c shared_buffers=512MB" \
            start >/dev/null; then
            pg_started=1
            return 0
        fi
        pg_port=$(free_port)
    done
    die "PostgreSQL did not start: $(tail -5 "$pg_dir/log")"
}
pg_stop() {
    if [[ $pg_started == 1 ]]; then
        pg_run "$pg_bin/pg_ctl" -D "$pg_dir/data" -m fast -w stop >/dev/null || true
        pg_started=0
    fi
}
pg_url() { echo "postgresql://veltra@127.0.0.1:$pg_port/$1"; }
pg_admin() { pg_run psql -h 127.0.0.1 -p "$pg_port" -U veltra -d postgres -X -q -v ON_ERROR_STOP=1 "$@"; }

# The generator's version: its sources and the schema it fills.
generator_key=$(generator_key "$here")

made=()
ensure_db() {  # $1 employees -> sets db_name
    local n=$1 old t0 secs
    db_name=demo_${n}_${company_count}_$generator_key
    for old in $(pg_admin -tAc "SELECT datname FROM pg_database WHERE datname LIKE 'demo\\_${n}\\_${company_count}\\_%'
                                 AND datname <> '$db_name'"); do
        echo "dropping $old (made by another version of the generator)" >&2
        pg_admin -c "DROP DATABASE $old"
    done
    if [[ -z $(pg_admin -tAc "SELECT 1 FROM pg_database WHERE datname = '$db_name'") ]]; then
        echo "creating $db_name: $n employees over $company_count companies" >&2
        pg_admin -c "CREATE DATABASE ${db_name}_nuevo"
        t0=$(now)
        "$server_bin" init --db "$(pg_url "${db_name}_nuevo")" --demo --employees "$n" \
            --companies "$company_count" --password "$VELTRA_PASSWORD" >"$work/init.log" 2>&1 ||
            { pg_admin -c "DROP DATABASE ${db_name}_nuevo"; die "init failed for $db_name: $(tail -5 "$work/init.log")"; }
        secs=$(elapsed "$t0" "$(now)")
        # renamed only when complete: an interrupted load is never taken for a database
        pg_admin -c "ALTER DATABASE ${db_name}_nuevo RENAME TO $db_name"
        made+=("$(goal "making the database of $n employees" "$secs" 300 s)")
        echo "${made[-1]}"
    fi
    # a leftover of an interrupted load
    if [[ -n $(pg_admin -tAc "SELECT 1 FROM pg_database WHERE datname = '${db_name}_nuevo'") ]]; then
        pg_admin -c "DROP DATABASE ${db_name}_nuevo"
    fi
}

# ---- two servers behind nginx ----------------------------------------------------------------------
start_servers() {  # $1 database URL -> sets balancer (HOST:PORT)
    local url=$1 i port ports=() log
    rm -rf "$work/files" "$work/nginx"
    mkdir -p "$work/files" "$work/nginx"
    server_pids=()
    for i in 1 2; do
        log=$work/server-$i.log
        "$server_bin" serve --db "$url" --alias "VELTRA=$url" --listen 127.0.0.1:0 --files "$work/files" \
            --workers "$workers" --max-rows 1000000 --max-answer-mb 512 --db-connections "$connections" \
            >"$log" 2>&1 &
        server_pids+=($!)
    done
    for i in 1 2; do
        port=
        for _ in $(seq 1 600); do
            port=$(sed -n 's|.*escuchando en http://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$work/server-$i.log" | head -1)
            [[ -n $port ]] && break
            kill -0 "${server_pids[$((i - 1))]}" 2>/dev/null || break
            sleep 0.1
        done
        [[ -n $port ]] || die "server $i did not start: $(tail -20 "$work/server-$i.log")"
        ports+=("$port")
    done
    local nport user=
    nport=$(free_port)
    [[ $(id -u) == 0 ]] && user="user root;"
    cat >"$work/nginx/nginx.conf" <<CONF
$user
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body; proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fcgi; uwsgi_temp_path $work/nginx/uwsgi; scgi_temp_path $work/nginx/scgi;
  upstream veltra {
    server 127.0.0.1:${ports[0]};
    server 127.0.0.1:${ports[1]};
    keepalive 64;
  }
  server {
    listen 127.0.0.1:$nport;
    client_max_body_size 64m;
    location / {
      proxy_pass http://veltra;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_read_timeout 600s;
      # a run's files of hundreds of MB pass straight through: spooled to nginx's temporary files
      # they cost a write and a read of the disk, and the flushes of one run's download held up
      # every other run's
      proxy_buffering off;
      proxy_max_temp_file_size 0;
    }
  }
}
CONF
    /usr/sbin/nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" >"$work/nginx/out.log" 2>&1 &
    nginx_pid=$!
    for _ in $(seq 1 100); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$nport") 2>/dev/null; then
            balancer=127.0.0.1:$nport
            return 0
        fi
        sleep 0.1
    done
    die "nginx did not start: $(cat "$work/nginx/error.log" "$work/nginx/out.log" 2>/dev/null | tail -5)"
}
stop_servers() {  # sets servers_mb to the servers' peak resident sizes in MB ("A B")
    local p kb
    servers_mb=
    for p in "${server_pids[@]}"; do
        kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$p/status" 2>/dev/null || echo 0)
        servers_mb="$servers_mb $((kb / 1024))"
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    servers_mb=${servers_mb# }
    server_pids=()
    if [[ -n $nginx_pid ]]; then
        kill "$nginx_pid" 2>/dev/null || true
        wait "$nginx_pid" 2>/dev/null || true
        nginx_pid=
    fi
}

# The processor seconds the servers and the PostgreSQL cluster have used so far (the cluster's
# live processes and the children it has reaped).
server_cpu() {
    local p total=0 tick
    tick=$(getconf CLK_TCK)
    for p in "${server_pids[@]}"; do
        total=$((total + $(awk '{print $14 + $15}' "/proc/$p/stat" 2>/dev/null || echo 0)))
    done
    echo "$total / $tick" | bc -l
}
pg_cpu() {
    local master total=0 tick p
    tick=$(getconf CLK_TCK)
    master=$(head -1 "$pg_dir/data/postmaster.pid" 2>/dev/null) || { echo 0; return; }
    total=$(awk '{print $14 + $15 + $16 + $17}' "/proc/$master/stat" 2>/dev/null || echo 0)
    for p in $(pgrep -P "$master"); do
        total=$((total + $(awk '{print $14 + $15}' "/proc/$p/stat" 2>/dev/null || echo 0)))
    done
    echo "$total / $tick" | bc -l
}
cpu_now() { echo "$(server_cpu) + $(pg_cpu)" | bc -l; }

# ---- runs --------------------------------------------------------------------------------------------
# start_run NAME COMPANY: a year of the company through the balancer, in the background; its
# folder $work/runs/NAME holds the downloaded files, the client's output, its peak resident size,
# its exit status and its seconds.
start_run() {
    local name=$1 company=$2 dir=$work/runs/$1
    rm -rf "$dir"
    mkdir -p "$dir/out"
    (
        t0=$(now)
        rc=0
        # shellcheck disable=SC2086 # a profiler and its options
        /usr/bin/time -f "%M %U %S" -o "$dir/rss" ${COMPANIES_CLIENT_WRAPPER:-} "$client_bin" tabulate --server "$balancer" --alias VELTRA \
            --user SUPERVIS --company "$company" --from "$from" --to "$to" --source acumulados \
            --out "$dir/out" </dev/null >"$dir/client.log" 2>"$dir/client.err" || rc=$?
        elapsed "$t0" "$(now)" >"$dir/secs"
        echo "$rc" >"$dir/rc"
    ) &
    run_pids+=($!)
}
wait_runs() {
    local p
    for p in "${run_pids[@]}"; do wait "$p" || true; done
    run_pids=()
}
# check_run NAME: stops the benchmark when the run failed; sets secs and client_mb
check_run() {
    local dir=$work/runs/$1 rc
    rc=$(cat "$dir/rc")
    [[ $rc == 0 ]] || die "vnmvadar failed (exit status $rc) in $1:
$(tail -n 5 "$dir/client.log"; head -n 5 "$dir/client.err")"
    secs=$(cat "$dir/secs")
    local rss user sys
    read -r rss user sys < <(tail -1 "$dir/rss")
    client_mb=$((rss / 1024))
    client_cpu=$(echo "$user + $sys" | bc -l)
}
# The run's files: their sorted names and the CSV's digest.
files_of() { (cd "$work/runs/$1/out" && find . -type f | sort && cat ./*.csv | sha1sum); }
# the count of the run's summary line, in the company's language ("Nro. Registros ( N)")
contracts_of() { sed -n 's/^[A-Za-z. ]*( \([0-9][0-9]*\)).*/\1/p' "$work/runs/$1/client.log" | head -1; }

pg_sql() { pg_run psql -h 127.0.0.1 -p "$pg_port" -U veltra -d "$db_name" -X -q -v ON_ERROR_STOP=1 "$@"; }
# The floors of a company's year: sets floor and pfloor (seconds); $work/floor.csv holds the rows.
measure_floor() {  # $1 company
    local t0 i=0 lo hi rc ranges
    floor_company=$1
    t0=$(now)
    pg_sql --csv -t -c "$(floor_sql "$from" "$next" pg)" >"$work/floor.csv" 2>"$work/floor.err" ||
        die "the floor of company $1 failed: $(head -5 "$work/floor.err")"
    floor=$(elapsed "$t0" "$(now)")
    [[ -s $work/floor.csv ]] || die "the floor of company $1 found no movement"
    ranges=$(pg_sql -tAc "$(employee_codes_sql)" | ranges_of "$workers") || die "no employee ranges"
    rm -f "$work"/floor-part-*
    floor_pids=()
    t0=$(now)
    while read -r lo hi; do
        pg_sql --csv -t -c "$(floor_sql "$from" "$next" pg "$lo" "$hi")" >"$work/floor-part-$i.csv" \
            2>"$work/floor-part-$i.err" &
        floor_pids+=($!)
        i=$((i + 1))
    done <<<"$ranges"
    for i in "${!floor_pids[@]}"; do
        rc=0
        wait "${floor_pids[$i]}" || rc=$?
        [[ $rc == 0 && ! -s $work/floor-part-$i.err ]] ||
            { floor_pids=(); die "the parallel floor failed (part $i): $(head -5 "$work/floor-part-$i.err")"; }
    done
    pfloor=$(elapsed "$t0" "$(now)")
    floor_pids=()
    local parts
    parts=$(wc -l <<<"$ranges")
    for ((i = 0; i < parts; i++)); do cat "$work/floor-part-$i.csv"; done |
        cmp -s - "$work/floor.csv" || die "the parallel floor does not give the single query's rows"
    rm -f "$work"/floor-part-*
}
compare_csv() {  # $1 run name
    local csv check
    csv=$(find "$work/runs/$1/out" -type f -name '*.csv' | head -1)
    [[ -n $csv ]] || die "the run $1 downloaded no CSV file"
    check=$("$here/bench/csv_vs_floor.py" "$csv" "$work/floor.csv") || die "the CSV of $1 differs from the floor: $check"
    echo "$check"
}

set_year() {
    local last
    last=$(pg_sql -tAc "SELECT MAX(FEC_ACUM) FROM NM_ACUMU WHERE COD_EMPR = 1")
    read -r from to next < <(year_of "$last")
}

# ---- the benchmark -----------------------------------------------------------------------------------
echo "cores: $(nproc); server workers: $workers; companies: $company_count; load: $(cut -d' ' -f1-3 /proc/loadavg)"
pg_start
for n in $sizes; do ensure_db "$n"; done

declare -A run_secs
reference_secs=
reference_n=
largest=${sizes##* }
lines=()
phases=()
if [[ $goals == *scale* ]]; then
    printf "%-34s %9s %8s %8s %7s %8s %7s %11s %13s %9s %s\n" "run" "contracts" "seconds" "floor" "ratio" \
        "parallel" "ratio" "contracts/s" "servers MB" "client MB" "CSV"
    for n in $sizes; do
        ensure_db "$n"
        set_year
        measure_floor 1
        start_servers "$(pg_url "$db_name")"
        start_run "scale-$n" 1
        wait_runs
        stop_servers
        check_run "scale-$n"
        check=$(compare_csv "scale-$n")
        contracts=$(contracts_of "scale-$n")
        printf "%-34s %9d %8.2f %8.2f %6.1fx %8.3f %6.1fx %11.0f %13s %9d %s\n" "postgresql $n, company 1" \
            "${contracts:-0}" "$secs" "$floor" "$(echo "$secs / $floor" | bc -l)" "$pfloor" \
            "$(echo "$secs / $pfloor" | bc -l)" "$(echo "${contracts:-0} / $secs" | bc -l)" "$servers_mb" \
            "$client_mb" "equal"
        phases+=("postgresql $n, company 1, $(printf "%.2f" "$secs") s:" "$(phase_times "$work"/server-*.log)")
        run_secs[$n]=$secs
        if [[ -z $reference_secs ]]; then
            reference_secs=$secs
            reference_n=$n
            lines+=("$(goal "$n employees: the run over the parallel psql floor" \
                "$(echo "$secs / $pfloor" | bc -l)" 2 x)")
        else
            lines+=("$(goal "$n employees: the run over the $reference_n one's" \
                "$(echo "$secs / $reference_secs" | bc -l)" "$(echo "1.1 * $n / $reference_n" | bc -l)" x)")
        fi
        for mb in $servers_mb; do lines+=("$(goal "$n employees: a server's peak resident size" "$mb" 1024 MB)"); done
        lines+=("$(goal "$n employees: the client's peak resident size" "$client_mb" 500 MB)")
        rm -rf "$work/runs/scale-$n"
    done
fi

if [[ $goals == *concurrent* ]]; then
    # five companies of the smallest database: each alone, then all at once
    ensure_db "${sizes%% *}"
    set_year
    start_servers "$(pg_url "$db_name")"
    others=$(seq 2 $((company_count < 6 ? company_count : 6)))
    [[ $(wc -w <<<"$others") == 5 ]] || die "the five-run goal needs 6 companies (COMPANIES_COUNT)"
    declare -A alone
    alone_cpu=0
    for e in $others; do
        c0=$(cpu_now)
        start_run "alone-$e" "$e"
        wait_runs
        check_run "alone-$e"
        alone[$e]=$secs
        alone_cpu=$(echo "$alone_cpu + $(cpu_now) - $c0 + $client_cpu" | bc -l)
    done
    c0=$(cpu_now)
    t0=$(now)
    for e in $others; do start_run "together-$e" "$e"; done
    wait_runs
    together_total=$(elapsed "$t0" "$(now)")
    together_cpu=$(echo "$(cpu_now) - $c0" | bc -l)
    stop_servers
    worst=0
    for e in $others; do
        check_run "together-$e"
        [[ $(files_of "alone-$e") == "$(files_of "together-$e")" ]] ||
            die "company $e's run together with four others left other files than alone"
        floor_company=$e
        measure_floor "$e"
        compare_csv "together-$e" >/dev/null
        together_cpu=$(echo "$together_cpu + $client_cpu" | bc -l)
        ratio=$(echo "$secs / ${alone[$e]}" | bc -l)
        printf "company %d (%s contracts): alone %.2f s, with four others %.2f s: %.2fx\n" "$e" \
            "$(contracts_of "together-$e")" "${alone[$e]}" "$secs" "$ratio"
        (($(echo "$ratio > $worst" | bc -l))) && worst=$ratio
    done
    printf "the five together: %.2f s; servers' peak resident sizes %s MB\n" "$together_total" "$servers_mb"
    # what the five need of the machine: processor seconds (servers, PostgreSQL, clients) over
    # the cores the wall time offered; near or above the cores nobody else uses, they queue for
    # processors
    printf "processor seconds: the five alone %.1f, together %.1f (%.1f cores busy for %.2f s, of %d)\n" \
        "$alone_cpu" "$together_cpu" "$(echo "$together_cpu / $together_total" | bc -l)" "$together_total" "$(nproc)"
    lines+=("$(goal "five companies at once: the slowest run over itself alone" "$worst" 1.5 x)")
    rm -rf "$work/runs"
fi

if [[ $goals == *fair* ]]; then
    # company 2 of the largest database beside company 1's run of it
    ensure_db "$largest"
    set_year
    start_servers "$(pg_url "$db_name")"
    c0=$(cpu_now)
    start_run fair-alone 2
    wait_runs
    check_run fair-alone
    small_alone=$secs
    small_cpu=$(echo "$(cpu_now) - $c0 + $client_cpu" | bc -l)
    c0=$(cpu_now)
    t0=$(now)
    start_run fair-big 1
    big_pid=${run_pids[0]}
    # past the big run's login and selection, into its workers
    sleep "${COMPANIES_FAIR_DELAY:-5}"
    start_run fair-beside 2
    wait "${run_pids[1]}" || true
    big_still=no
    [[ ! -e $work/runs/fair-big/rc ]] && big_still=yes
    wait "$big_pid" || true
    run_pids=()
    both_secs=$(elapsed "$t0" "$(now)")
    both_cpu=$(echo "$(cpu_now) - $c0" | bc -l)
    stop_servers
    check_run fair-big
    big_secs=$secs
    both_cpu=$(echo "$both_cpu + $client_cpu" | bc -l)
    check_run fair-beside
    both_cpu=$(echo "$both_cpu + $client_cpu" | bc -l)
    [[ $(files_of fair-alone) == "$(files_of fair-beside)" ]] ||
        die "company 2's run beside company 1's left other files than alone"
    printf "company 2 alone %.2f s; beside company 1's run (%.2f s, %s contracts) %.2f s; company 1 still running at its end: %s\n" \
        "$small_alone" "$big_secs" "$(contracts_of fair-big)" "$secs" "$big_still"
    [[ $big_still == yes ]] || echo "(company 1's run ended first: the figure understates the contention)"
    printf "processor seconds: company 2 alone %.1f (%.1f cores); both runs %.1f (%.1f cores over %.2f s)\n" \
        "$small_cpu" "$(echo "$small_cpu / $small_alone" | bc -l)" "$both_cpu" \
        "$(echo "$both_cpu / $both_secs" | bc -l)" "$both_secs"
    lines+=("$(goal "company 2 beside company 1's run of $largest employees, over alone" \
        "$(echo "$secs / $small_alone" | bc -l)" 1.2 x)")
    rm -rf "$work/runs"
fi

if ((${#phases[@]} > 0)); then
    echo
    echo "the phases of the runs of company 1, from the servers' logs of their calls"
    printf "%s\n" "${phases[@]}"
fi
echo
echo "goals (load at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
printf "%s\n" "${made[@]}" "${lines[@]}"
exit $((unmet ? 2 : 0))
