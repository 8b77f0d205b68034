# Sourced by the end-to-end benchmarks: the year of a run, the floor's aggregate statement (one
# query of the totals a tabulation writes), the employee ranges of the parallel floor and the
# phases of a run from the servers' logs.
# floor_company: the company (default 1).

# The demo generator's version: a digest of its sources and of the schema it fills.
generator_key() {  # $1 the repository
    cat "$1"/server/demo/*.cpp "$1"/server/demo/*.h "$1/server/schema/schema.sql" | sha1sum | cut -c1-10
}

# The year: the twelve months that end with the month of the company's latest accumulated payroll.
year_of() {  # $1 latest movement date (YYYY-MM-DD...) -> "from to next"
    local last=${1:0:7}-01
    local to next from
    next=$(date -d "$last +1 month" +%F)
    to=$(date -d "$next -1 day" +%F)
    from=$(date -d "$next -12 month" +%F)
    echo "$from $to $next"
}

# The floor: the same totals (per contract, concept and kind, with the employee's name) in one query,
# without the concepts of the company's prototype (as the run without --prototype), of company
# $floor_company (1 when unset).
floor_sql() {  # $1 from  $2 next day  $3 date literal form (sqlite | pg)  [$4 first employee  [$5 past the last]]
    local a=$1 b=$2 range=
    [[ $3 == pg ]] && { a="TIMESTAMP '$1'"; b="TIMESTAMP '$2'"; } || { a="'$1 00:00:00'"; b="'$2 00:00:00'"; }
    [[ -n ${4:-} ]] && range="AND A.COD_EMPL >= $4"
    [[ -n ${5:-} ]] && range="$range AND A.COD_EMPL < $5"
    cat <<SQL
SELECT A.COD_EMPL, A.NRO_CONT, B.NOM_EMPL, B.APE_EMPL, M.COD_CONC, M.TIP_CONC,
       SUM(M.CAN_CONC), SUM(CAST(ROUND(M.VAL_CONC * 100) AS BIGINT)), COUNT(*)
  FROM NM_CONTR A
  JOIN BI_EMPLE B ON B.COD_EMPR = A.COD_EMPR AND B.COD_EMPL = A.COD_EMPL
  JOIN NM_ACUMU M ON M.COD_EMPR = A.COD_EMPR AND M.COD_EMPL = A.COD_EMPL AND M.NRO_CONT = A.NRO_CONT
 WHERE A.COD_EMPR = ${floor_company:-1} AND M.FEC_ACUM >= $a AND M.FEC_ACUM < $b $range
   AND M.TIP_NOMI IN ('N','V','D','A','C','X','E','P')
   AND NOT EXISTS (SELECT 1 FROM NM_PROTO P JOIN PE_CONFI C ON C.COD_EMPR = P.COD_EMPR AND C.COD_PROE = P.COD_PROT
                    WHERE P.COD_EMPR = M.COD_EMPR AND P.COD_CONC = M.COD_CONC)
 GROUP BY A.COD_EMPL, A.NRO_CONT, B.NOM_EMPL, B.APE_EMPL, M.COD_CONC, M.TIP_CONC
 ORDER BY A.COD_EMPL, A.NRO_CONT, M.COD_CONC, M.TIP_CONC;
SQL
}

# The employee ranges of the parallel floor: the company's employees with a contract, in $1 groups
# of about the same count. Reads the sorted codes on standard input; prints "first past-the-last"
# per range (bounded at both ends: with its lower bound only, SQLite scans the whole year).
ranges_of() {
    awk -v n="$1" '{ code[NR] = $1 } END {
        if (NR == 0) exit 1
        if (n > NR) n = NR
        for (i = 0; i < n; i++) {
            lo = code[int(i * NR / n) + 1]
            hi = i + 1 < n ? code[int((i + 1) * NR / n) + 1] : sprintf("%.0f", code[NR] + 1)
            print lo, hi
        } }'
}
employee_codes_sql() { echo "SELECT DISTINCT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = ${floor_company:-1} ORDER BY COD_EMPL"; }


# The phases of a run as the server logs its calls ("METHOD del proceso N: terminó en S s", stamped
# at the end): per method the calls, the slowest, their sum and when they ran, in seconds from
# the start of the first call.
phase_times() {  # $@ the servers' logs
    awk '
        / del proceso [0-9]+: terminó en [0-9.]+ s/ {
            split(substr($1, 12, 12), t, ":")
            end = t[1] * 3600 + t[2] * 60 + t[3]
            method = $4
            dur = $0; sub(/^.*terminó en /, "", dur); sub(/ s.*$/, "", dur)
            start = end - dur
            if (!(method in calls)) { order[++n] = method; first[method] = start; last[method] = end }
            calls[method]++; sum[method] += dur; if (dur > slowest[method]) slowest[method] = dur
            if (start < first[method]) first[method] = start
            if (end > last[method]) last[method] = end
            if (n == 1 && calls[method] == 1 || start < origin) origin = start
        }
        END {
            if (n == 0) { print "  (the server logged no calls)"; exit }
            for (i = 1; i <= n; i++) {
                m = order[i]
                printf "  %-24s %5d calls, slowest %6.2f s, sum %7.2f s, from %6.2f s to %6.2f s\n", m,
                       calls[m], slowest[m], sum[m], first[m] - origin, last[m] - origin
            }
        }' "$@"
}

