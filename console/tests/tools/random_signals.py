#!/usr/bin/python3
"""Sends a signal to Tabrun at random moments of one export and counts how each run ended.

  random_signals.py TABRUN [--runs 50] [--rows 1000000] [--format pdf] [--signal TERM] [--seed N]

The test server's settings come from VANTORY_PG_HOST, VANTORY_PG_PORT and VANTORY_PG_USER (as
scripts/pg-test-server writes them). A database of its own gets a table of --rows rows; one run without
a signal measures how long the export takes; then each run is signalled at a random moment from its
start to that time. A run counts as ending the one way when the signal itself ended it, the previous
file is byte for byte what it was, no temporary file is left in the folder, and its lines end with the
item's "interrupted" line (or, signalled before an item began, with the run's last line before it).
Runs that finished before the signal arrived count apart. Exits 1 when any run ended another way.
"""
import argparse
import os
import random
import signal
import subprocess
import sys
import tempfile
import time


def psql(env, db, sql):
    subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", env["host"], "-p", env["port"], "-U",
                    env["user"], "-d", db, "-c", sql], check=True, stdout=subprocess.DEVNULL)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tabrun")
    ap.add_argument("--runs", type=int, default=50)
    ap.add_argument("--rows", type=int, default=1000000)
    ap.add_argument("--format", default="pdf")
    ap.add_argument("--signal", default="TERM", choices=["TERM", "INT", "HUP"])
    ap.add_argument("--seed", type=int, default=None)
    a = ap.parse_args()
    a.tabrun = os.path.abspath(a.tabrun)
    sig = getattr(signal, "SIG" + a.signal)
    rnd = random.Random(a.seed)
    env = {k: os.environ["VANTORY_PG_" + k.upper()] for k in ("host", "port", "user")}
    db = "random_signals_%d" % os.getpid()
    psql(env, "postgres", "DROP DATABASE IF EXISTS %s WITH (FORCE)" % db)
    psql(env, "postgres", "CREATE DATABASE %s TEMPLATE template0" % db)
    try:
        psql(env, db, "CREATE TABLE rows AS SELECT i AS id, 'row ' || i AS name, i * 0.25 AS amount "
                      "FROM generate_series(1, %d) i" % a.rows)
        work = tempfile.mkdtemp(prefix="random-signals.")
        out = os.path.join(work, "out")
        os.mkdir(out)
        target = os.path.join(out, "rows." + a.format)
        job = os.path.join(work, "job.cfg")
        with open(job, "w") as f:
            f.write("[Connection]\nHost=%s\nPort=%s\nLogin=%s\nDBName=%s\n[Tables]\nt=public.rows\n"
                    "[Files]\nt=%s\n" % (env["host"], env["port"], env["user"], db, target))
        previous = b"previous file\n"

        def run(delay):
            with open(target, "wb") as f:
                f.write(previous)
            log = os.path.join(work, "log.txt")
            with open(log, "wb") as lf, open(os.path.join(work, "err.txt"), "wb") as ef:
                start = time.monotonic()
                p = subprocess.Popen([a.tabrun, job], stdout=lf, stderr=ef, cwd=work)
                if delay is not None:
                    try:
                        p.wait(timeout=delay)
                    except subprocess.TimeoutExpired:
                        p.send_signal(sig)
                rc = p.wait()
                took = time.monotonic() - start
            with open(log, "rb") as lf:
                lines = lf.read().decode("utf-8", "replace").splitlines()
            return rc, took, lines

        rc, full, lines = run(None)
        if rc != 0:
            print("the run without a signal failed (%d):\n%s" % (rc, "\n".join(lines)))
            return 1
        print("one run without a signal: %.2f s" % full)
        counts = {"one way, with the item's line": 0, "one way, before any item": 0, "finished first": 0,
                  "another way": 0}
        for i in range(a.runs):
            delay = rnd.uniform(0, full)
            rc, took, lines = run(delay)
            with open(target, "rb") as f:
                kept = f.read() == previous
            left = sorted(os.listdir(out))
            last = lines[-1] if lines else ""
            if rc == 0:
                kind = "finished first"
            elif rc == -sig and kept and left == [os.path.basename(target)]:
                if last == "public.rows: interrupted; %s not replaced" % target:
                    kind = "one way, with the item's line"
                elif not any("interrupted" in line for line in lines) and not any(
                        line.startswith("public.rows:") for line in lines):
                    kind = "one way, before any item"
                else:
                    kind = "another way"
            else:
                kind = "another way"
            counts[kind] += 1
            print("run %2d: signal at %.3f s: status %d, %s; last line: %s" % (i + 1, delay, rc, kind, last))
        for kind, n in counts.items():
            print("%s: %d of %d" % (kind, n, a.runs))
        return 1 if counts["another way"] else 0
    finally:
        psql(env, "postgres", "DROP DATABASE IF EXISTS %s WITH (FORCE)" % db)


if __name__ == "__main__":
    sys.exit(main())
