#!/usr/bin/python3
"""Terminates the export's backend at random moments and counts the runs that report the server's message.

Usage: terminate_stress.py TABRUN   (bench/terminate-stress starts the server and calls it)

Needs the test server's settings in the environment (scripts/pg-test-server). Makes a table of
2,000,000 rows, measures once how long Tabrun takes to export it in each format (CSV, TXT, DBF, PDF),
then runs RUNS exports spread evenly over the formats (in a shuffled order). Each run waits a random
moment between 0 and the format's measured time, ends the run's backend with pg_terminate_backend and
reads the run's ERROR line (the moment counts from the start of the run's session). A run is counted as:

  named     its ERROR line holds the server's message ("terminating connection due to administrator command")
  other     it failed with any other text (the line is printed)
  finished  it ended before the termination reached it (exit status 0, or no backend was found yet;
            counted apart)

Every run must also exit with status 2 (or 0 when finished) and leave the output folder without a
temporary file. The exit status is 1 when a run is "other" or breaks one of these rules.

Environment: STRESS_RUNS (default 100), STRESS_ROWS (default 2000000), STRESS_SEED (the random seed),
STRESS_SOURCE ("table", default, for a table item read through a cursor; "query" for the table's
rows read as a hand-written query that cannot use a cursor and streams row by row).
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

RUNS = int(os.environ.get("STRESS_RUNS", "100"))
ROWS = int(os.environ.get("STRESS_ROWS", "2000000"))
SEED = int(os.environ.get("STRESS_SEED", str(int(time.time()))))
SOURCE = os.environ.get("STRESS_SOURCE", "table")
DB = "terminate_stress"
MESSAGE = "terminating connection due to administrator command"

HOST = os.environ["VANTORY_PG_HOST"]
PORT = os.environ["VANTORY_PG_PORT"]
USER = os.environ["VANTORY_PG_USER"]
PSQL = ["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", HOST, "-p", PORT, "-U", USER]

FORMATS = [
    ("CSV", "csv", "[GENERAL]\nExportType=8\n"),
    ("TXT", "txt", "[GENERAL]\nExportType=4\n\n[TXT]\nAutoCalcColWidth=1\n"),
    ("DBF", "dbf", "[GENERAL]\nExportType=6\n"),
    ("PDF", "pdf", "[GENERAL]\nExportType=7\n"),
]


def psql(db, sql):
    return subprocess.run(PSQL + ["-d", db, "-At", "-c", sql], check=True, capture_output=True, text=True).stdout


def setup():
    psql("postgres", f"DROP DATABASE IF EXISTS {DB} WITH (FORCE)")
    psql("postgres", f"CREATE DATABASE {DB} TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")
    psql(DB, "CREATE SEQUENCE s; CREATE TABLE t (id bigint, name text, amount numeric(12,2), day date); "
             f"INSERT INTO t SELECT i, 'name ' || i, (i % 100000) / 7.0, DATE '2000-01-01' + i % 9000 "
             f"FROM generate_series(1, {ROWS}) i; ANALYZE t;")


def job(folder, fmt):
    name, ext, template = fmt
    tpl = os.path.join(folder, name + ".exp")
    with open(tpl, "w") as f:
        f.write(template)
    out = os.path.join(folder, "out", "t." + ext)
    text = f"[Connection]\nHost={HOST}\nPort={PORT}\nLogin={USER}\nDBName={DB}\n"
    if SOURCE == "query":
        text += ("[Queries]\nq0=t\n[SQL_q0]\nl0=select id, name, amount, day, nextval('s') from t\n"
                 f"[Files]\nq0={out}\n[Templates]\nq0={tpl}\n")
    else:
        text += f"[Tables]\nt=public.t\n[Files]\nt={out}\n[Templates]\nt={tpl}\n"
    path = os.path.join(folder, name + ".cfg")
    with open(path, "w") as f:
        f.write(text)
    return path


def backend():
    pids = psql("postgres", f"SELECT pid FROM pg_stat_activity WHERE datname = '{DB}' "
                            "AND application_name = 'vantory'").split()
    return pids[0] if pids else None


def error_line(out):
    for line in out.splitlines():
        if line.startswith("ERROR: "):
            return line
    return ""


def main():
    tabrun = sys.argv[1]
    random.seed(SEED)
    setup()
    folder = tempfile.mkdtemp(prefix="terminate-stress.")
    os.makedirs(os.path.join(folder, "out"))
    jobs = {fmt[0]: job(folder, fmt) for fmt in FORMATS}
    env = dict(os.environ, PGOPTIONS="-c client_min_messages=warning")
    durations = {}
    for name, _, _ in FORMATS:
        start = time.monotonic()
        r = subprocess.run([tabrun, jobs[name]], cwd=folder, capture_output=True, text=True, env=env)
        durations[name] = time.monotonic() - start
        if r.returncode != 0:
            print(f"{name}: the untimed run failed:\n{r.stdout}{r.stderr}")
            return 1
    print(f"seed {SEED}, {ROWS} rows, source {SOURCE}; one export takes " +
          ", ".join(f"{n} {d:.1f} s" for n, d in durations.items()))

    order = [FORMATS[i % len(FORMATS)][0] for i in range(RUNS)]
    random.shuffle(order)
    counts = {name: {"named": 0, "other": 0, "finished": 0} for name, _, _ in FORMATS}
    broken = 0
    for i, name in enumerate(order):
        moment = random.uniform(0, durations[name])
        proc = subprocess.Popen([tabrun, jobs[name]], cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, env=env)
        # The moment counts from the start of the export's session.
        pid = None
        while pid is None and proc.poll() is None:
            pid = backend()
        time.sleep(moment)
        if pid and proc.poll() is None:
            psql("postgres", f"SELECT pg_terminate_backend({pid})")
        else:
            pid = None
        out, _ = proc.communicate()
        left = [f for f in os.listdir(os.path.join(folder, "out")) if f.startswith(".")]
        line = error_line(out)
        if proc.returncode == 0:
            kind = "finished"
        elif MESSAGE in line:
            kind = "named"
        elif not pid:
            kind = "finished"
        else:
            kind = "other"
        counts[name][kind] += 1
        bad = kind == "other" or proc.returncode not in (0, 2) or left
        if bad:
            broken += 1
            print(f"run {i + 1} {name} at {moment:.2f} s: {kind}, exit {proc.returncode}, left {left}: "
                  f"{line or out.strip().splitlines()[-1:]}")
        for f in left:
            os.unlink(os.path.join(folder, "out", f))
    shutil.rmtree(folder, ignore_errors=True)
    psql("postgres", f"DROP DATABASE IF EXISTS {DB} WITH (FORCE)")

    print(f"{'format':8}{'named':>8}{'other':>8}{'finished':>10}")
    for name, c in counts.items():
        print(f"{name:8}{c['named']:>8}{c['other']:>8}{c['finished']:>10}")
    named = sum(c["named"] for c in counts.values())
    terminated = named + sum(c["other"] for c in counts.values())
    finished = sum(c["finished"] for c in counts.values())
    print(f"server's message named in {named} of {terminated} terminated runs ({finished} finished before)")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
