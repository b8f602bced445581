#!/usr/bin/python3
"""End-to-end benchmark of Tabrun in every format against the standard tools, measured in the same run.

Usage: tabrun_bench.py TABRUN DATASET_BENCH   (bench/tabrun-bench builds both and starts the server)

Needs the test server's settings in the environment (scripts/pg-test-server). Generates a table of
1,000,000 rows by 8 mixed columns, one of 10,000 rows and one of 65,000 rows of the same shape, one
row holding a 200 MB text, and then prints:

  1. the time table: for every format the median time of Tabrun and of its peer over REPEAT interleaved
     runs (peer and Tabrun one after the other, the order alternating from run to run; a peer slower
     than 4 times Tabrun in the first run is run only once), the ratio
     Tabrun / peer, the ratio to Tabrun's own CSV time of the same runs, and the peak memory (resident
     set) at 1,000,000 rows (Excel: 65,000) and at 10,000 rows with their ratio; one pass of the query
     data set over the table alone (dataset_bench) is measured in the same runs;
  2. the large value table: the peak memory of every format exporting the 200 MB text;
  3. a query that cannot be read through a cursor (it calls nextval): peak memory at 10,000 and at
     4,000,000 rows for a format that reads its rows once and for those that read them twice;
  4. PDF of a table whose every row needs the embedded fonts (Cyrillic and CJK text): peak memory at
     10,000 and at 1,000,000 rows.

Targets (checked, "MISSED" marks a miss and makes the exit status 1):
  - CSV within 1.05 times psql's \\copy csv; one-pass formats within 2 times Tabrun's CSV time; HTML no
    slower than psql -H; two-pass formats (TXT, DIF, DBF) within the CSV time plus one data set pass;
  - peak at 1,000,000 rows (Excel 65,000) within 1.5 times the peak at 10,000 rows and under 32 MB;
  - the 200 MB value: peak below 3 times the value's size plus 32 MB;
  - the query: peak at 4,000,000 rows within 1.5 times the peak at 10,000 rows;
  - the PDF of Cyrillic and CJK text: peak at 1,000,000 rows within 1.5 times the peak at 10,000 rows.

  5. the paged formats (RTF, Word, PDF, LaTeX, TXT) against CSV on a table of 8 mixed columns (integer,
     text with a line break in one row of seven, varchar, numeric(14,4), double precision, timestamp(3),
     date, boolean) at 1,000,000 and 10,000 rows: RTF, Word, LaTeX and TXT within 1.5 times CSV's time,
     PDF within 2 times; peak memory within 1.2 times the 10,000-row peak and under 32 MB.

Environment: TABRUN_BENCH_REPEAT (runs per measurement, default 5), TABRUN_BENCH_FORMATS (a comma list
of format names to measure, default all), TABRUN_BENCH_PARTS (a comma list of "time", "mixed", "large",
"query", "scripts"; default all).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROWS_BIG = 1_000_000
ROWS_SMALL = 10_000
ROWS_XLS = 65_000
ROWS_QUERY = 4_000_000
LARGE_BYTES = 200 * 1024 * 1024
REPEAT = int(os.environ.get("TABRUN_BENCH_REPEAT", "5"))
DB = "tabrun_bench"
MB = 1024  # KiB

HOST = os.environ["VANTORY_PG_HOST"]
PORT = os.environ["VANTORY_PG_PORT"]
USER = os.environ["VANTORY_PG_USER"]
CONN = ["-h", HOST, "-p", PORT, "-U", USER]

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
       CASE WHEN i % 97 = 0 THEN NULL ELSE 'Customer ' || i || ' Zoë, "quoted"' ||
            CASE WHEN i % 13 = 0 THEN E'\\nsecond line' ELSE '' END END,
       'C-' || (i % 100000),
       round(((i * 37.13) % 100000)::numeric, 2),
       CASE WHEN i % 89 = 0 THEN NULL ELSE (i % 1000) / 7.0 END,
       TIMESTAMP '2024-01-01 00:00:00' + i * interval '1.5 seconds',
       DATE '2000-01-01' + i % 9000,
       i % 3 = 0
FROM generate_series(1, {rows}) AS i;
ANALYZE {name};
"""

# The table of 8 mixed columns the paged formats are measured on besides: integer, text with a line
# break in one row of seven, a varchar code, numeric(14,4), double precision, timestamp(3), date, boolean.
MIXED_SQL = """
CREATE TABLE {name} (
  n       integer,
  note    text,
  code    varchar(12),
  amount  numeric(14,4),
  ratio   double precision,
  stamp   timestamp(3),
  day     date,
  flag    boolean
);
INSERT INTO {name}
SELECT i,
       'Order ' || i || ' for Zoë' || CASE WHEN i % 7 = 0 THEN E'\\nsecond line' ELSE '' END,
       'K' || lpad((i % 100000)::text, 6, '0'),
       round(((i * 1234.5678) % 10000000)::numeric - 5000000, 4),
       (i % 100003) / 7.0 - 5000,
       TIMESTAMP '2024-01-01 00:00:00' + i * interval '1.234 seconds',
       DATE '2000-01-01' + i % 9000,
       i % 2 = 0
FROM generate_series(1, {rows}) AS i;
ANALYZE {name};
"""
# The goals on the mixed table, as times of Tabrun's own CSV time.
MIXED_GOALS = {"RTF": 1.5, "Word": 1.5, "PDF": 2.0, "LaTeX": 1.5, "TXT": 1.5}

# name, file extension, template, kind ("csv", "one": one pass, "two": reads the rows twice, "xls")
FORMATS = [
    ("CSV", "csv", "[GENERAL]\nExportType=8\n\n[CSV]\nQuoteStrings=1\n", "csv"),
    ("SQL", "sql", "[GENERAL]\nExportType=12\n", "one"),
    ("TXT", "txt", "[GENERAL]\nExportType=4\n\n[TXT]\nAutoCalcColWidth=1\n", "two"),
    ("HTML", "html", "[GENERAL]\nExportType=3\n", "one"),
    ("LaTeX", "tex", "[GENERAL]\nExportType=11\n", "one"),
    ("XML", "xml", "[GENERAL]\nExportType=5\n", "one"),
    ("DBF", "dbf", "[GENERAL]\nExportType=6\n", "two"),
    ("RTF", "rtf", "[GENERAL]\nExportType=2\n", "one"),
    ("Word", "doc", "[GENERAL]\nExportType=1\n", "one"),
    ("PDF", "pdf", "[GENERAL]\nExportType=7\n", "one"),
    ("DIF", "dif", "[GENERAL]\nExportType=9\n", "two"),
    ("SYLK", "slk", "[GENERAL]\nExportType=10\n", "one"),
    ("Excel", "xls", "[GENERAL]\nExportType=0\n", "xls"),
]


def psql_cmd(*args, db=DB):
    return ["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", *CONN, "-d", db, *args]


def psql(*args, db=DB, **kw):
    return subprocess.run(psql_cmd(*args, db=db), check=True, **kw)


def peer_commands(work):
    """The peer of each format (a command line), None when its tool is missing."""
    def out(name):
        return os.path.join(work, "peer-" + name)

    select = "select * from public.bench_big"
    peers = {
        "CSV": ("psql \\copy csv", psql_cmd("-c", "\\copy public.bench_big to '%s' csv header" % out("csv"))),
        "SQL": ("pg_dump --inserts", ["pg_dump", *CONN, "--data-only", "--inserts", "-t", "public.bench_big",
                                      "-f", out("sql"), DB]),
        "TXT": ("psql aligned", psql_cmd("-P", "pager=off", "-c", select, "-o", out("txt"))),
        "HTML": ("psql -H", psql_cmd("-H", "-P", "pager=off", "-c", select, "-o", out("html"))),
        "LaTeX": ("psql latex-longtable", psql_cmd("-P", "format=latex-longtable", "-P", "pager=off", "-c", select,
                                                   "-o", out("tex"))),
        "XML": ("query_to_xml", psql_cmd("-A", "-t", "-c",
                                         "select query_to_xml('%s', true, false, '')" % select, "-o", out("xml"))),
    }
    if shutil.which("ogr2ogr"):
        pg = "PG:host=%s port=%s user=%s dbname=%s" % (HOST, PORT, USER, DB)
        peers["DBF"] = ("ogr2ogr to DBF", ["sh", "-c", 'rm -f "$1"/peer_dbf.*; exec ogr2ogr -f "ESRI Shapefile" '
                                           '"$1/peer_dbf.dbf" "$2" -sql "$3" -lco ENCODING=UTF-8', "sh", work, pg,
                                           select])
    if shutil.which("ssconvert"):
        peers["Excel"] = ("psql --csv | ssconvert", [
            "sh", "-c", 'psql -X -q --csv "$@" -c "select * from public.bench_xls" -o "$0/peer.csv" && '
            'exec ssconvert -T Gnumeric_Excel:excel_biff8 "$0/peer.csv" "$0/peer.xls" 2>/dev/null', work,
            *CONN, "-d", DB])
    return peers


def measure(cmd, cwd=None):
    """Wall time, the peak resident set (KiB) and the exit status of one run of cmd in a fresh process."""
    probe = ("import resource, subprocess, sys, time\n"
             "t = time.perf_counter()\n"
             "rc = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode\n"
             "t = time.perf_counter() - t\n"
             "print(t, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, rc)\n")
    out = subprocess.run([sys.executable, "-c", probe, *cmd], cwd=cwd, check=True, capture_output=True,
                         text=True).stdout.split()
    return float(out[0]), int(out[1]), int(out[2])


def write_job(folder, job, output, template_text, table=None, query=None):
    # One template and one configuration per job, so that jobs never share a template.
    template = os.path.join(folder, job + ".exp")
    with open(template, "w") as f:
        f.write(template_text)
    cfg = os.path.join(folder, job + ".cfg")
    with open(cfg, "w") as f:
        f.write("[Connection]\nHost=%s\nPort=%s\nLogin=%s\nDBName=%s\n\n" % (HOST, PORT, USER, DB))
        if query is None:
            f.write("[Tables]\nitem0=public.%s\n\n" % table)
        else:
            f.write("[Queries]\nitem0=%s\n\n[SQL_item0]\nitem0=%s\n\n" % (job, query))
        f.write("[Files]\nitem0=%s\n\n[Templates]\nitem0=%s\n" % (output, template))
    return cfg


def fmt_ratio(r):
    return "-" if r is None else "%.2f" % r


def check(ok, misses, what):
    if not ok:
        misses.append(what)
    return "" if ok else " MISSED"


def time_table(tabrun, dataset_bench, work, formats, misses):
    peers = peer_commands(work)
    jobs = {}
    for name, ext, templ, kind in formats:
        table = "bench_xls" if kind == "xls" else "bench_big"
        jobs[name] = (write_job(work, name + "-big", os.path.join(work, "big." + ext), templ, table=table),
                      write_job(work, name + "-small", os.path.join(work, "small." + ext), templ,
                                table="bench_small"))

    times = {n: [] for n, *_ in formats}
    peer_times = {n: [] for n, *_ in formats}
    mem_big = {n: [] for n, *_ in formats}
    mem_small = {}
    failed = set()
    pass_times = []
    print("Measuring every format (median of %d interleaved runs)..." % REPEAT, flush=True)
    for rep in range(REPEAT):
        pass_times.append(float(subprocess.run([dataset_bench, DB, "public.bench_big"], check=True,
                                               capture_output=True, text=True).stdout.split()[0]))
        for name, ext, templ, kind in formats:
            runs = [("tabrun", [tabrun, jobs[name][0]])]
            # A peer that took more than 4 times Tabrun's time in the first run is not run again: its
            # ratio is far from any target either way, and it would hold up the run for minutes.
            slow = rep > 0 and peer_times[name] and times[name] and (peer_times[name][0] or 0) > 4 * times[name][0]
            if name in peers and not slow:
                runs.append(("peer", peers[name][1]))
            if rep % 2:
                runs.reverse()
            for who, cmd in runs:
                t, mem, rc = measure(cmd, cwd=work)
                if who == "peer":
                    peer_times[name].append(t if rc == 0 else None)
                else:
                    if rc != 0:
                        failed.add(name)
                    times[name].append(t)
                    mem_big[name].append(mem)
    for name, *_ in formats:
        t, mem, rc = measure([tabrun, jobs[name][1]], cwd=work)
        mem_small[name] = mem
        if rc != 0:
            failed.add(name)

    med = {n: statistics.median(v) for n, v in times.items()}
    t_pass = statistics.median(pass_times)
    t_csv = med.get("CSV")
    print()
    print("1,000,000 rows x 8 columns (Excel: 65,000 rows); one pass of the query data set alone: %.2f s" % t_pass)
    print("%-6s %8s  %-24s %8s %7s %7s  %9s %9s %6s" %
          ("format", "Tabrun", "peer", "peer s", "/peer", "/CSV", "peak MB", "10k MB", "ratio"))
    for name, ext, templ, kind in formats:
        t = med[name]
        ok_peer = [x for x in peer_times[name] if x is not None]
        tp = statistics.median(ok_peer) if ok_peer and len(ok_peer) == len(peer_times[name]) else None
        peer_label = peers[name][0] if name in peers else "-"
        r_peer = t / tp if tp else None
        r_csv = t / t_csv if t_csv and name != "CSV" and kind != "xls" else None
        big = max(mem_big[name]) / MB
        small = mem_small[name] / MB
        note = ""
        if name in failed:
            note += check(False, misses, name + " export failed") + " (export failed)"
        if kind == "csv" and tp:
            note += check(r_peer <= 1.05, misses, "CSV time")
        if kind == "one" and r_csv is not None:
            note += check(r_csv <= 2.0, misses, name + " time")
        if name == "HTML" and r_peer is not None:
            note += check(r_peer <= 1.0, misses, "HTML against psql -H")
        if kind == "two" and t_csv:
            note += check(t <= t_csv + t_pass, misses, name + " time")
        note += check(big <= 1.5 * small and big < 32, misses, name + " memory")
        print("%-6s %7.2fs  %-24s %8s %7s %7s  %9.1f %9.1f %6.2f%s" %
              (name, t, peer_label, "-" if tp is None else "%.2fs" % tp, fmt_ratio(r_peer), fmt_ratio(r_csv),
               big, small, big / small, note))
    print("Targets: CSV /peer <= 1.05; one-pass /CSV <= 2; HTML /peer <= 1; TXT, DIF, DBF <= CSV + one pass "
          "(%.2f s); peak <= 1.5 x 10k and < 32 MB." % ((t_csv or 0) + t_pass), flush=True)


def mixed_table(tabrun, work, formats, misses):
    """The paged formats against CSV on the 8 mixed columns: median of REPEAT interleaved runs, peak memory
    at 1,000,000 and 10,000 rows (goal: within 1.2 times and under 32 MB)."""
    names = ["CSV"] + [f[0] for f in formats if f[0] in MIXED_GOALS]
    by_name = {f[0]: f for f in FORMATS}
    jobs = {}
    for name in names:
        _, ext, templ, _ = by_name[name]
        jobs[name] = (write_job(work, name + "-mixed", os.path.join(work, "mixed." + ext), templ, table="bench_mixed"),
                      write_job(work, name + "-mixed-small", os.path.join(work, "mixed-small." + ext), templ,
                                table="bench_mixed_small"))
    times = {n: [] for n in names}
    mem_big = {n: [] for n in names}
    failed = set()
    print("Measuring the paged formats on the 8 mixed columns (median of %d interleaved runs)..." % REPEAT, flush=True)
    for rep in range(REPEAT):
        order = names if rep % 2 == 0 else list(reversed(names))
        for name in order:
            t, mem, rc = measure([tabrun, jobs[name][0]], cwd=work)
            if rc != 0:
                failed.add(name)
            times[name].append(t)
            mem_big[name].append(mem)
    print()
    print("1,000,000 rows x 8 mixed columns")
    print("%-6s %8s %7s %6s  %9s %9s %6s" % ("format", "Tabrun", "/CSV", "goal", "peak MB", "10k MB", "ratio"))
    t_csv = statistics.median(times["CSV"])
    for name in names:
        t = statistics.median(times[name])
        _, mem_small, rc = measure([tabrun, jobs[name][1]], cwd=work)
        if rc != 0:
            failed.add(name)
        big = max(mem_big[name]) / MB
        small = mem_small / MB
        note = ""
        if name in failed:
            note += check(False, misses, name + " export failed (mixed)") + " (export failed)"
        goal = MIXED_GOALS.get(name)
        if goal:
            note += check(t <= goal * t_csv, misses, name + " time (mixed)")
        note += check(big <= 1.2 * small and big < 32, misses, name + " memory (mixed)")
        print("%-6s %7.2fs %7s %6s  %9.1f %9.1f %6.2f%s" %
              (name, t, "-" if name == "CSV" else fmt_ratio(t / t_csv), "%.1f" % goal if goal else "-",
               big, small, big / small, note))
    print("Goals: RTF and Word, LaTeX, TXT within 1.5 x CSV, PDF within 2 x CSV; peak <= 1.2 x 10k and < 32 MB.",
          flush=True)


def large_table(tabrun, work, formats, misses):
    limit = (3 * LARGE_BYTES) / (1024 * 1024) + 32
    print()
    print("One row with a %d MB text (limit %.0f MB peak):" % (LARGE_BYTES // (1024 * 1024), limit), flush=True)
    print("%-6s %8s %9s  %s" % ("format", "time", "peak MB", "result"))
    for name, ext, templ, kind in formats:
        out = os.path.join(work, "large." + ext)
        cfg = write_job(work, name + "-large", out, templ, table="bench_large")
        t, mem, rc = measure([tabrun, cfg], cwd=work)
        size = os.path.getsize(out) if os.path.exists(out) else 0
        peak = mem / MB
        result = "exit %d, file %.1f MB" % (rc, size / (1024 * 1024))
        print("%-6s %7.2fs %9.1f  %s%s" % (name, t, peak, result, check(peak < limit, misses, name + " large value")),
              flush=True)
        if os.path.exists(out):
            os.remove(out)


def query_table(tabrun, work, formats, misses):
    print()
    print("A query that cannot be read through a cursor (it calls nextval):", flush=True)
    print("%-6s %10s %10s %10s %6s" % ("format", "4M time", "4M MB", "10k MB", "ratio"))
    text = ("select nextval('bench_seq') as n, i, 'row ' || i || ' of the query' as t, i * 0.5 as x "
            "from generate_series(1, %d) as i")
    for name, ext, templ, kind in formats:
        if kind not in ("csv", "two"):
            continue
        big = write_job(work, name + "-qbig", os.path.join(work, "qbig." + ext), templ, query=text % ROWS_QUERY)
        small = write_job(work, name + "-qsmall", os.path.join(work, "qsmall." + ext), templ,
                          query=text % ROWS_SMALL)
        t, mem_b, rc_b = measure([tabrun, big], cwd=work)
        _, mem_s, rc_s = measure([tabrun, small], cwd=work)
        ratio = mem_b / mem_s
        note = check(ratio <= 1.5 and rc_b == 0 and rc_s == 0, misses, name + " query memory")
        if rc_b or rc_s:
            note += " (export failed)"
        print("%-6s %9.2fs %10.1f %10.1f %6.2f%s" % (name, t, mem_b / MB, mem_s / MB, ratio, note), flush=True)
        os.remove(os.path.join(work, "qbig." + ext)) if os.path.exists(os.path.join(work, "qbig." + ext)) else None


def scripts_table(tabrun, work, misses):
    print()
    print("PDF of Cyrillic and CJK text in every row (embedded font subsets):", flush=True)
    print("%-6s %10s %10s %10s %6s" % ("format", "1M time", "1M MB", "10k MB", "ratio"))
    for rows in (ROWS_BIG, ROWS_SMALL):
        psql("-c", "CREATE TABLE IF NOT EXISTS bench_scripts_%d AS SELECT i AS id, 'Строка ' || i AS ru, "
                   "'東京 ' || (i %% 5000) || ' 行 데이터' AS cjk FROM generate_series(1, %d) AS i" % (rows, rows))
    templ = "[GENERAL]\nExportType=7\n"
    big = write_job(work, "PDF-sbig", os.path.join(work, "sbig.pdf"), templ, table="bench_scripts_%d" % ROWS_BIG)
    small = write_job(work, "PDF-ssmall", os.path.join(work, "ssmall.pdf"), templ,
                      table="bench_scripts_%d" % ROWS_SMALL)
    t, mem_b, rc_b = measure([tabrun, big], cwd=work)
    _, mem_s, rc_s = measure([tabrun, small], cwd=work)
    ratio = mem_b / mem_s
    note = check(ratio <= 1.5 and rc_b == 0 and rc_s == 0, misses, "PDF scripts memory")
    if rc_b or rc_s:
        note += " (export failed)"
    print("%-6s %9.2fs %10.1f %10.1f %6.2f%s" % ("PDF", t, mem_b / MB, mem_s / MB, ratio, note), flush=True)
    for f in ("sbig.pdf", "ssmall.pdf"):
        if os.path.exists(os.path.join(work, f)):
            os.remove(os.path.join(work, f))


def main():
    tabrun = os.path.abspath(sys.argv[1])
    dataset_bench = os.path.abspath(sys.argv[2])
    wanted = os.environ.get("TABRUN_BENCH_FORMATS")
    formats = [f for f in FORMATS if not wanted or f[0].lower() in wanted.lower().split(",")]
    parts = os.environ.get("TABRUN_BENCH_PARTS", "time,mixed,large,query,scripts").split(",")
    work = tempfile.mkdtemp(prefix="tabrun-bench.")
    misses = []
    try:
        print("Generating the tables (%d, %d and %d rows by 8 columns, one %d MB value)..." %
              (ROWS_BIG, ROWS_SMALL, ROWS_XLS, LARGE_BYTES // (1024 * 1024)), flush=True)
        psql("-c", "DROP DATABASE IF EXISTS %s" % DB, db="postgres")
        psql("-c", "CREATE DATABASE %s TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'" % DB,
             db="postgres")
        psql("-c", TABLE_SQL.format(name="bench_big", rows=ROWS_BIG))
        psql("-c", TABLE_SQL.format(name="bench_small", rows=ROWS_SMALL))
        psql("-c", TABLE_SQL.format(name="bench_xls", rows=ROWS_XLS))
        if "mixed" in parts:
            psql("-c", MIXED_SQL.format(name="bench_mixed", rows=ROWS_BIG))
            psql("-c", MIXED_SQL.format(name="bench_mixed_small", rows=ROWS_SMALL))
        psql("-c", "CREATE SEQUENCE bench_seq")
        psql("-c", "CREATE TABLE bench_large (id int, value text); ALTER TABLE bench_large ALTER value SET "
                   "STORAGE EXTERNAL; INSERT INTO bench_large VALUES (1, repeat('Large value ', %d))"
                   % (LARGE_BYTES // 12))
        if "time" in parts:
            time_table(tabrun, dataset_bench, work, formats, misses)
        if "mixed" in parts:
            mixed_table(tabrun, work, formats, misses)
        if "large" in parts:
            large_table(tabrun, work, formats, misses)
        if "query" in parts:
            query_table(tabrun, work, formats, misses)
        if "scripts" in parts:
            scripts_table(tabrun, work, misses)
        print()
        print("Targets missed: %s" % (", ".join(misses) if misses else "none"))
        return 1 if misses else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)
        try:
            psql("-c", "DROP DATABASE IF EXISTS %s" % DB, db="postgres", stderr=subprocess.DEVNULL)
        except subprocess.CalledProcessError:
            pass


if __name__ == "__main__":
    sys.exit(main())
