#!/usr/bin/python3
"""An HTML page set against one page of the same rows, through Tabrun.

Usage: html_pages_bench.py TABRUN   (bench/html-pages-bench builds Tabrun and starts the server)

Needs the test server's settings in the environment (scripts/pg-test-server). Generates a table of
ROWS rows (five mixed columns) and exports it as one HTML page and as a page set of 2,000 rows a page
(an index page, navigation bars on every page), REPEAT times each, one after the other with the order
alternating from run to run. Prints the median time of each, the number of files and bytes written,
and the ratio page set / one page. Target (checked, "MISSED" makes the exit status 1): the page set
within 1.5 times the one page.

Environment: HTML_PAGES_BENCH_ROWS (default 200000), HTML_PAGES_BENCH_REPEAT (default 5).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROWS = int(os.environ.get("HTML_PAGES_BENCH_ROWS", "200000"))
REPEAT = int(os.environ.get("HTML_PAGES_BENCH_REPEAT", "5"))
PAGE_ROWS = 2000
TARGET = 1.5
DB = "html_pages_bench"

HOST = os.environ["VANTORY_PG_HOST"]
PORT = os.environ["VANTORY_PG_PORT"]
USER = os.environ["VANTORY_PG_USER"]
CONN = ["-h", HOST, "-p", PORT, "-U", USER]


def psql(db, sql):
    subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", *CONN, "-d", db, "-c", sql], check=True)


def main():
    tabrun = sys.argv[1]
    psql("postgres", f"DROP DATABASE IF EXISTS {DB}")
    psql("postgres", f"CREATE DATABASE {DB} TEMPLATE template0 ENCODING 'UTF8'")
    psql(DB, "CREATE TABLE rows_t (id integer, name text, amount numeric(12,2), day date, note text)")
    psql(DB, f"INSERT INTO rows_t SELECT i, 'name ' || i, i / 7.0, date '2020-01-01' + i % 1000, "
             f"repeat('x', i % 30) FROM generate_series(1, {ROWS}) i")
    work = tempfile.mkdtemp(prefix="html-pages-bench.")
    try:
        jobs = {}
        for kind, html in (("one page", "[HTML]\nFileRecCount=0\n"),
                           ("page set", f"[HTML]\nFileRecCount={PAGE_ROWS}\nGenerateIndex=1\nCSS=1\n")):
            folder = os.path.join(work, kind.replace(" ", "_"))
            os.makedirs(folder)
            tpl = os.path.join(work, kind.replace(" ", "_") + ".exp")
            with open(tpl, "w") as f:
                f.write("[GENERAL]\nExportType=3\n" + html)
            job = os.path.join(work, kind.replace(" ", "_") + ".cfg")
            with open(job, "w") as f:
                f.write(f"[Connection]\nHost={HOST}\nPort={PORT}\nLogin={USER}\nDBName={DB}\n"
                        f"[Tables]\nt=public.rows_t\n[Files]\nt={folder}/rows.html\n[Templates]\nt={tpl}\n")
            jobs[kind] = (job, folder)
        times = {kind: [] for kind in jobs}
        order = list(jobs)
        for run in range(REPEAT):
            for kind in (order if run % 2 == 0 else order[::-1]):
                job, folder = jobs[kind]
                start = time.monotonic()
                r = subprocess.run([tabrun, job], cwd=work, capture_output=True, text=True)
                times[kind].append(time.monotonic() - start)
                if r.returncode != 0:
                    print(r.stdout, r.stderr)
                    sys.exit(1)
        print(f"{ROWS} rows as HTML, median of {REPEAT} runs")
        for kind, (job, folder) in jobs.items():
            names = os.listdir(folder)
            size = sum(os.path.getsize(os.path.join(folder, n)) for n in names)
            print(f"  {kind:9} {statistics.median(times[kind]):7.3f} s  {len(names):4} files  {size / 1e6:7.1f} MB")
        ratio = statistics.median(times["page set"]) / statistics.median(times["one page"])
        missed = ratio > TARGET
        print(f"  page set / one page: {ratio:.2f} (target {TARGET}){'  MISSED' if missed else ''}")
        sys.exit(1 if missed else 0)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        psql("postgres", f"DROP DATABASE IF EXISTS {DB}")


if __name__ == "__main__":
    main()
