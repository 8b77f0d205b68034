#!/usr/bin/env python3
"""Compares a run's tabulation CSV with the floor query's output, amount by amount.

    csv_vs_floor.py RUN.csv FLOOR.csv

FLOOR.csv: rows of employee, contract, first name, last name, concept, kind, quantity, cents,
movements (the floor aggregate of bench/end_to_end.sh). Every contract of the run, every concept
column, its totals and the "Totales" row must equal what the floor sums; a contract of the floor
missing from the run is a difference too. Prints one line; exit status 1 on a difference.
"""
import csv
import re
import sys
from collections import defaultdict


def cents(text, decimal):
    text = text.strip()
    if not text:
        return 0
    whole, _, frac = text.replace(decimal, ".").partition(".")
    sign = -1 if whole.startswith("-") else 1
    whole = whole.lstrip("-")
    return sign * (int(whole or "0") * 100 + int((frac + "00")[:2]))


def number(text, decimal):
    text = text.strip()
    return float(text.replace(decimal, ".")) if text else 0.0


def main():
    run_path, floor_path = sys.argv[1], sys.argv[2]
    # the floor: per contract, per (concept, kind) value cents and quantity
    values = defaultdict(lambda: defaultdict(int))
    quantities = defaultdict(lambda: defaultdict(float))
    kinds = defaultdict(set)
    with open(floor_path, newline="", encoding="utf-8") as f:
        for r in csv.reader(f):
            if not r:
                continue
            contract = (int(float(r[0])), r[1].rstrip())
            code, kind = int(r[4]), "R" if r[5].strip() == "R" else "D"
            values[contract][(code, kind)] += int(float(r[7] or 0)) * (-1 if kind == "R" else 1)
            quantities[contract][(code, kind)] += float(r[6] or 0)
            kinds[code].add(kind)

    with open(run_path, newline="", encoding="utf-8-sig") as f:
        rows = list(csv.reader(f, delimiter=";"))
    head, body, totals = rows[0], rows[1:-1], rows[-1]
    decimal = ","
    for r in body:
        for cell in r[7:]:
            if re.fullmatch(r"-?\d+\.\d\d", cell):
                decimal = "."
                break
        else:
            continue
        break

    # the concept columns: consecutive headings that start with the same code; the amount is the
    # one marked "(Dev.)"/"(Ded.)" when the concept comes in both kinds, else the last one
    # the headings in the company's language: Spanish, or English (the demo's second company)
    if "Total Earnings" in head:
        first_total, daily, deduction, earning = head.index("Total Earnings"), "Daily Salary", "(Ded.)", "(Earn.)"
    elif "Total Devengos" in head:
        first_total, daily, deduction, earning = head.index("Total Devengos"), "Salario Día", "(Ded.)", "(Dev.)"
    else:
        print("the run's CSV has no \"Total Devengos\" column")
        return 1
    columns = []  # (index, code, kind, is_quantity)
    start = 8 if len(head) > 7 and head[7] == daily else 7
    groups = []
    for i in range(start, first_total):
        m = re.match(r"(\d+) ", head[i])
        if not m:
            print(f"unexpected heading {head[i]!r}")
            return 1
        code = int(m.group(1))
        if groups and groups[-1][0] == code:
            groups[-1][1].append(i)
        else:
            groups.append((code, [i]))
    for code, idx in groups:
        marked = [i for i in idx if head[i].endswith((deduction, earning))]
        amounts = marked or idx[-1:]
        pending = []  # a quantity column belongs to the amount column after it
        for i in idx:
            if i not in amounts:
                pending.append(i)
                continue
            if marked:
                kind = "R" if head[i].endswith(deduction) else "D"
            else:
                kind = next(iter(kinds[code])) if len(kinds.get(code, ())) == 1 else "D"
            columns += [(p, code, kind, True) for p in pending] + [(i, code, kind, False)]
            pending = []

    differences = []
    in_columns = {(c, k) for _, c, k, q in columns if not q}
    for missing in sorted({key for v in values.values() for key in v} - in_columns):
        differences.append(f"concept {missing[0]} kind {missing[1]} of the floor has no column in the run's CSV")
    seen = set()
    sums = [0] * len(head)
    for r in body:
        contract = (int(float(r[0])), r[2].rstrip())
        seen.add(contract)
        v, q = values.get(contract, {}), quantities.get(contract, {})
        dev = sum(x for (c, k), x in v.items() if k == "D")
        ded = -sum(x for (c, k), x in v.items() if k == "R")
        for i, code, kind, is_quantity in columns:
            if is_quantity:
                got, want = number(r[i], decimal), q.get((code, kind), 0.0)
                if abs(got - want) > 0.0051 + 1e-9 * abs(want):
                    differences.append(f"{contract} {head[i]}: {r[i]} != {want}")
            else:
                got, want = cents(r[i], decimal), v.get((code, kind), 0)
                sums[i] += got
                if got != want:
                    differences.append(f"{contract} {head[i]}: {got} != {want} cents")
        for i, want in ((first_total, dev), (first_total + 1, ded), (first_total + 2, dev - ded)):
            got = cents(r[i], decimal)
            sums[i] += got
            if got != want:
                differences.append(f"{contract} {head[i]}: {got} != {want} cents")
    for contract in values:
        if contract not in seen:
            differences.append(f"{contract} is in the floor's output and not in the run's CSV")
    for i in [c[0] for c in columns if not c[3]] + [first_total, first_total + 1, first_total + 2]:
        if cents(totals[i], decimal) != sums[i]:
            differences.append(f"Totales {head[i]}: {totals[i]} != the column's sum {sums[i]} cents")

    if differences:
        print(f"{len(differences)} differences between the run's CSV and the floor, the first ones:")
        for d in differences[:10]:
            print("  " + d)
        return 1
    amounts = sum(1 for c in columns if not c[3]) * len(body)
    print(f"CSV equals the floor: {len(body)} contracts, {len(columns)} concept columns, "
          f"{amounts} amounts and the totals")
    return 0


if __name__ == "__main__":
    sys.exit(main())
