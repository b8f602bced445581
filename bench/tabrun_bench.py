#!/usr/bin/python3
"""End-to-end benchmark of Tabrun against the standard tools, measured in the same run.

Needs the test server's settings in the environment (scripts/pg-test-server; bench/tabrun-bench sets
them) and the Tabrun program as the first argument. Generates a table of 1,000,000 rows by 8 mixed
columns (and one of 10,000 rows of the same shape), then prints:

  - Tabrun's CSV export time over psql's "\\copy ... to ... csv" time for the table,
  - Tabrun's SQL script time over "pg_dump --data-only --inserts" time for the table,
  - Tabrun's peak memory exporting CSV at 1,000,000 rows over that at 10,000 rows.

Each time is the best of a few runs. Exit status 1 when a target is missed (CSV within 1.5 times COPY,
SQL no slower than pg_dump, memory ratio under 1.5).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROWS_BIG = 1_000_000
ROWS_SMALL = 10_000
REPEAT = int(os.environ.get("TABRUN_BENCH_REPEAT", "3"))
DB = "tabrun_bench"

HOST = os.environ["VANTORY_PG_HOST"]
PORT = os.environ["VANTORY_PG_PORT"]
USER = os.environ["VANTORY_PG_USER"]

TABLE_SQL = """
CREATE TABLE {name} (
  id       bigint PRIMARY KEY,
  name     text,
  code     varchar(20),
  amount   numeric(12,2),
  ratio    double precision,
  created  timestamp,
  day      date,
  flag     boolean
);
INSERT INTO {name}
SELECT i,
       CASE WHEN i % 97 = 0 THEN NULL ELSE 'Customer ' || i || ' Zoë, "quoted"' END,
       'C-' || (i % 100000),
       round(((i * 37.13) % 100000)::numeric, 2),
       CASE WHEN i % 89 = 0 THEN NULL ELSE (i % 1000) / 7.0 END,
       TIMESTAMP '2024-01-01 00:00:00' + i * interval '1.5 seconds',
       DATE '2000-01-01' + i % 9000,
       i % 3 = 0
FROM generate_series(1, {rows}) AS i;
ANALYZE {name};
"""


def psql(*args, db=DB, **kw):
    return subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", HOST, "-p", PORT, "-U", USER,
                           "-d", db, *args], check=True, **kw)


def measure(cmd, cwd=None):
    """Wall time and the peak resident set (KiB) of one run of cmd, in a fresh process of its own."""
    probe = ("import resource, subprocess, sys, time\n"
             "t = time.perf_counter()\n"
             "subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)\n"
             "t = time.perf_counter() - t\n"
             "print(t, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n")
    out = subprocess.run([sys.executable, "-c", probe, *cmd], cwd=cwd, check=True, capture_output=True,
                         text=True).stdout.split()
    return float(out[0]), int(out[1])


def best(cmd, cwd=None, repeat=REPEAT):
    runs = [measure(cmd, cwd) for _ in range(repeat)]
    return min(r[0] for r in runs), max(r[1] for r in runs)


def write_job(folder, table, output, template_text):
    # One template and one configuration per job, so that jobs of one table never share a template.
    job = table + "-" + os.path.basename(output)
    template = os.path.join(folder, job + ".exp")
    with open(template, "w") as f:
        f.write(template_text)
    cfg = os.path.join(folder, job + ".cfg")
    with open(cfg, "w") as f:
        f.write("[Connection]\nHost=%s\nPort=%s\nLogin=%s\nDBName=%s\n\n" % (HOST, PORT, USER, DB))
        f.write("[Tables]\ntable0=public.%s\n\n[Files]\ntable0=%s\n\n[Templates]\ntable0=%s\n" %
                (table, output, template))
    return cfg


def main():
    tabrun = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="tabrun-bench.")
    try:
        print("Generating %d and %d rows by 8 columns..." % (ROWS_BIG, ROWS_SMALL), flush=True)
        psql("-c", "DROP DATABASE IF EXISTS %s" % DB, db="postgres")
        psql("-c", "CREATE DATABASE %s TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'" % DB,
             db="postgres")
        psql("-c", TABLE_SQL.format(name="bench_big", rows=ROWS_BIG))
        psql("-c", TABLE_SQL.format(name="bench_small", rows=ROWS_SMALL))

        csv_template = "[GENERAL]\nExportType=8\n\n[CSV]\nQuoteStrings=1\n"
        sql_template = "[GENERAL]\nExportType=12\n"
        big_csv = os.path.join(work, "big.csv")
        big_sql = os.path.join(work, "big.sql")
        small_csv = os.path.join(work, "small.csv")
        job_csv = write_job(work, "bench_big", big_csv, csv_template)
        job_sql = write_job(work, "bench_big", big_sql, sql_template)
        job_small = write_job(work, "bench_small", small_csv, csv_template)

        copy_file = os.path.join(work, "copy.csv")
        dump_file = os.path.join(work, "dump.sql")
        conn = ["-h", HOST, "-p", PORT, "-U", USER]

        print("Measuring (best of %d runs each)..." % REPEAT, flush=True)
        t_copy, _ = best(["psql", "-X", "-q", *conn, "-d", DB, "-c",
                          "\\copy public.bench_big to '%s' csv header" % copy_file])
        t_csv, mem_big = best([tabrun, job_csv], cwd=work)
        t_dump, _ = best(["pg_dump", *conn, "--data-only", "--inserts", "-t", "public.bench_big", "-f", dump_file, DB])
        t_sql, _ = best([tabrun, job_sql], cwd=work)
        _, mem_small = best([tabrun, job_small], cwd=work)

        lines = sum(1 for _ in open(big_csv, encoding="utf-8", newline=""))
        if lines < ROWS_BIG + 1:
            print("Tabrun's CSV holds %d lines, expected at least %d" % (lines, ROWS_BIG + 1))
            return 2

        csv_ratio = t_csv / t_copy
        sql_ratio = t_sql / t_dump
        mem_ratio = mem_big / mem_small
        rows = [
            ("CSV: Tabrun / psql \\copy csv", "%.2f s / %.2f s" % (t_csv, t_copy), csv_ratio, 1.5, "<="),
            ("SQL: Tabrun / pg_dump --inserts", "%.2f s / %.2f s" % (t_sql, t_dump), sql_ratio, 1.0, "<="),
            ("Peak memory CSV: 1,000,000 / 10,000 rows", "%d KiB / %d KiB" % (mem_big, mem_small), mem_ratio, 1.5,
             "<"),
        ]
        missed = 0
        print()
        for label, detail, ratio, target, op in rows:
            ok = ratio <= target if op == "<=" else ratio < target
            missed += not ok
            print("%-42s %-24s ratio %5.2f  (target %s %.1f: %s)" %
                  (label, detail, ratio, op, target, "met" if ok else "MISSED"))
        return 1 if missed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)
        try:
            psql("-c", "DROP DATABASE IF EXISTS %s" % DB, db="postgres", stderr=subprocess.DEVNULL)
        except subprocess.CalledProcessError:
            pass


if __name__ == "__main__":
    sys.exit(main())
