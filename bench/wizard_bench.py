#!/usr/bin/python3
"""The wizard's export against Tabrun's on the same job (bench/README.md, "wizard-bench").

    /usr/bin/python3 bench/wizard_bench.py TABRUN WIZARD_EXPORT_BENCH

With the test server's settings in the environment (VANTORY_PG_HOST, _PORT, _USER): makes a database
with the 1,000,000-row table of tabrun-bench, writes one job (CSV), and runs Tabrun and the wizard's
export path (wizard_export_bench, offscreen) on it WIZARD_BENCH_REPEAT times (default 5), one after
the other, the order alternating. Prints each median and the ratio wizard / Tabrun; the target is 1.3
(exit status 1 when missed).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tabrun_bench import CONN, HOST, PORT, ROWS_BIG, TABLE_SQL, USER  # noqa: E402

DB = "wizard_bench"
REPEAT = int(os.environ.get("WIZARD_BENCH_REPEAT", "5"))
TARGET = 1.3


def psql(*args, db=DB):
    subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", *CONN, "-d", db, *args], check=True)


def write_job(folder):
    template = os.path.join(folder, "job.exp")
    with open(template, "w") as f:
        f.write("[GENERAL]\nExportType=8\n\n[CSV]\nQuoteStrings=1\n")
    cfg = os.path.join(folder, "job.cfg")
    with open(cfg, "w") as f:
        f.write("[Connection]\nHost=%s\nPort=%s\nLogin=%s\nDBName=%s\n\n" % (HOST, PORT, USER, DB))
        f.write("[Tables]\ntable0=public.bench_big\n\n")
        f.write("[Files]\ntable0=%s\n\n[Templates]\ntable0=%s\n" % (os.path.join(folder, "out.csv"), template))
    return cfg


def tabrun_seconds(tabrun, cfg, folder):
    start = time.perf_counter()
    subprocess.run([tabrun, cfg], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def wizard_seconds(wizard, cfg, folder):
    out = subprocess.run([wizard, cfg], cwd=folder, check=True, capture_output=True, text=True).stdout
    values = dict(line.split(" ", 1) for line in out.splitlines() if " " in line)
    if int(values["records"]) != ROWS_BIG:
        sys.exit("wizard_export_bench exported %s records, not %d" % (values["records"], ROWS_BIG))
    return float(values["wizard_seconds"])


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tabrun, wizard = (os.path.abspath(p) for p in sys.argv[1:])
    psql("-c", "DROP DATABASE IF EXISTS %s" % DB, db="postgres")
    psql("-c", "CREATE DATABASE %s TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'" % DB,
         db="postgres")
    try:
        psql("-c", TABLE_SQL.format(name="bench_big", rows=ROWS_BIG))
        with tempfile.TemporaryDirectory(prefix="wizard-bench.") as folder:
            cfg = write_job(folder)
            tab, wiz = [], []
            for i in range(REPEAT):
                runs = [("tabrun", tab), ("wizard", wiz)]
                for name, times in (runs if i % 2 == 0 else runs[::-1]):
                    times.append(tabrun_seconds(tabrun, cfg, folder) if name == "tabrun"
                                 else wizard_seconds(wizard, cfg, folder))
            t, w = statistics.median(tab), statistics.median(wiz)
            ratio = w / t
            print("CSV, %d rows, median of %d runs each" % (ROWS_BIG, REPEAT))
            print("Tabrun  %.2fs  (%s)" % (t, " ".join("%.2f" % x for x in tab)))
            print("wizard  %.2fs  (%s)" % (w, " ".join("%.2f" % x for x in wiz)))
            print("ratio wizard / Tabrun %.2f (target %.1f)%s" % (ratio, TARGET, "" if ratio <= TARGET else "  MISSED"))
            return 0 if ratio <= TARGET else 1
    finally:
        psql("-c", "DROP DATABASE IF EXISTS %s" % DB, db="postgres")


if __name__ == "__main__":
    sys.exit(main())
