#!/usr/bin/env python3
"""Times tracport against the limit of a conversion, and the window against the console.

For each size it converts a generated CVSTrac database into a copy of the
Trac 1.6 fixture with `tracport convert`, then copies the same rows by plain
SQL in one transaction (bench/limit.sql), and prints rows, wall time, peak
resident memory and the ratio of the two. The window's run (offscreen, no
click) is then timed on the middle size against the console's. Run it
through bench/run, which builds what it needs first.
"""
import argparse
import hashlib
import os
import shutil
import sqlite3
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# The shared generator and fixtures, beside the repository (or --shared).
SHARED = os.path.normpath(os.path.join(HERE, "..", "..", "shared"))
TABLES = ("permission", "session", "session_attribute", "enum", "component", "milestone",
          "version", "ticket", "ticket_custom", "ticket_change", "wiki", "attachment")
MB = 1024 * 1024

# What the figures must show, per run on one machine.
MAX_LIMIT_RATIO = 1.5       # tracport / limit, wall and CPU, from 20,000 tickets on
RATIO_FROM = 20000
MAX_GROWTH = 4.4            # 80,000 / 20,000 tickets, wall time
LARGE = 320000              # opt-in size: its growth over 80,000 at most the limit's
RSS_MARGIN = 64 * MB        # peak resident memory above the source file's size
MAX_WINDOW_RATIO = 1.25     # window / console on the middle size


def run_measured(argv, cwd, stdout, env=None):
    """Runs a program; returns (wall seconds, peak resident bytes, CPU seconds)."""
    with open(os.path.join(cwd, "stderr.txt"), "w+b") as errors:
        start = time.monotonic()
        process = subprocess.Popen(argv, cwd=cwd, stdout=stdout, stderr=errors, env=env)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.monotonic() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0:
            errors.seek(0)
            sys.exit("%s failed (%d): %s" % (os.path.basename(argv[0]), process.returncode,
                                             errors.read().decode(errors="replace")))
    return wall, usage.ru_maxrss * 1024, usage.ru_utime + usage.ru_stime


def generator():
    return os.path.join(SHARED, "bench", "make-cvstrac-db.py")


def trac_init():
    return os.path.join(SHARED, "fixtures", "trac", "trac-1.6-init.db")


def source_for(work, tickets, extras=()):
    """The generated source of a size; extras are further generator options
    (attachments, markup), which also name the file."""
    suffix = "".join("-" + e.lstrip("-") for e in extras)
    path = os.path.join(work, "src-%d%s.db" % (tickets, suffix))
    if not os.path.exists(path):
        print("generating %s ..." % path, flush=True)
        subprocess.run([sys.executable, generator(), path + ".part", "--tickets", str(tickets)]
                       + list(extras), check=True, stdout=subprocess.DEVNULL)
        os.replace(path + ".part", path)
    return path


def fresh_target(folder, name):
    # Attachment files of an earlier run, whether tracport's or the limit's.
    shutil.rmtree(os.path.join(folder, "files"), ignore_errors=True)
    path = os.path.join(folder, name)
    for leftover in (path, path + "-journal", path + "-wal"):
        if os.path.exists(leftover):
            os.remove(leftover)
    shutil.copyfile(trac_init(), path)
    return path


def count_rows(path):
    db = sqlite3.connect(path)
    try:
        return sum(db.execute("SELECT count(*) FROM %s" % t).fetchone()[0] for t in TABLES)
    finally:
        db.close()


def run_console(tracport, source, folder, password):
    target = fresh_target(folder, "trac.db")
    with open(os.path.join(folder, "console.log"), "wb") as log:
        wall, rss, cpu = run_measured([tracport, "convert", "--source", source, "--target",
                                       target, "--password-file", password], folder, log)
    return wall, rss, cpu, count_rows(target)


def run_window(window, source, folder, password):
    target = fresh_target(folder, "trac.db")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    wall, rss, _ = run_measured([window, source, target, password], folder, subprocess.DEVNULL, env)
    return wall, rss, count_rows(target)


def run_limit(source, folder):
    """The limit's own time is taken inside, from opening to the commit; its
    CPU time is this process's, which does little else meanwhile."""
    target = fresh_target(folder, "limit.db")
    script = open(os.path.join(HERE, "limit.sql")).read()
    start = time.monotonic()
    cpu_start = time.process_time()
    db = sqlite3.connect(target, isolation_level=None)
    db.execute("PRAGMA synchronous = NORMAL")
    db.execute("ATTACH DATABASE ? AS src", (source,))
    db.executescript(script)
    write_attachment_files(db, folder)
    db.close()
    return time.monotonic() - start, time.process_time() - cpu_start, count_rows(target)


def write_attachment_files(db, folder):
    """The least a run must do for attachments beyond their rows: write every
    stored file once, at the path Trac 1.6 reads it from."""
    has_attachments = db.execute(
        "SELECT count(*) FROM src.sqlite_master WHERE name = 'attachment'").fetchone()[0]
    if not has_attachments:
        return
    # Two files of one parent with one name get distinct names, as in a run.
    # Names are taken as bytes: the generator writes legacy 8-bit ones too.
    db.text_factory = bytes
    rows = db.execute(
        "SELECT CASE WHEN tn GLOB '[0-9]*' THEN 'ticket' ELSE 'wiki' END, CAST(tn AS TEXT), "
        "CAST(fname AS TEXT) || CASE WHEN n > 1 THEN ' (' || n || ')' ELSE '' END, "
        "length(content), date * 1000000, description, user, content "
        "FROM (SELECT *, row_number() OVER (PARTITION BY tn, fname ORDER BY atn) AS n "
        "      FROM src.attachment)").fetchall()
    db.execute("BEGIN")
    db.executemany("INSERT INTO attachment (type, id, filename, size, time, description, author) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?)", [row[:7] for row in rows])
    db.execute("COMMIT")
    for kind, parent, name, *_, content in rows:
        parent_hash = hashlib.sha1(parent).hexdigest()
        name_hash = hashlib.sha1(name).hexdigest()
        extension = os.path.splitext(name.decode("latin-1"))[1]
        directory = os.path.join(folder, "files", "attachments", kind.decode(), parent_hash[:3],
                                 parent_hash)
        os.makedirs(directory, exist_ok=True)
        with open(os.path.join(directory, name_hash + extension), "wb") as f:
            f.write(content or b"")


def best(runs, field):
    """The least of one figure over repeated runs: on a shared machine other work
    only ever adds to a run's time."""
    return min(run[field] for run in runs)


def verdict(ok):
    return "met" if ok else "NOT MET"


def main():
    global SHARED
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tracport", required=True)
    ap.add_argument("--window", help="the offscreen window driver; no window run without it")
    ap.add_argument("--work", required=True, help="folder for generated sources and runs")
    ap.add_argument("--sizes", default="5000,20000,80000")
    ap.add_argument("--shared", default=SHARED, help="folder of the shared generator and fixtures")
    ap.add_argument("--attachments", type=int, default=0,
                    help="attachments in each generated source (its own files)")
    ap.add_argument("--markup", action="store_true",
                    help="CVSTrac markup in descriptions, remarks and wiki texts")
    ap.add_argument("--large", action="store_true",
                    help="also %d tickets (it takes minutes to generate and run)" % LARGE)
    ap.add_argument("--repeat", type=int, default=1,
                    help="runs of each program per size, the best of them kept")
    a = ap.parse_args()
    if a.repeat < 1:
        ap.error("--repeat takes a count of at least 1")
    SHARED = os.path.abspath(a.shared)
    a.tracport = os.path.abspath(a.tracport)
    a.window = a.window and os.path.abspath(a.window)
    a.work = os.path.abspath(a.work)

    sizes = [int(s) for s in a.sizes.split(",")]
    if a.large and LARGE not in sizes:
        sizes.append(LARGE)
    extras = (["--attachments", str(a.attachments)] if a.attachments else []) + \
        (["--markup"] if a.markup else [])
    folder = os.path.join(a.work, "run")
    os.makedirs(folder, exist_ok=True)
    password = os.path.join(a.work, "password.txt")
    with open(password, "w") as f:
        f.write("bench\n")

    if a.repeat > 1:
        print("best of %d runs each; peak RSS the largest of them" % a.repeat)
    print("%8s %9s %9s %10s %8s %8s %8s %8s %9s %7s %7s" % (
        "tickets", "source MB", "rows", "tracport s", "CPU s", "RSS MB", "limit s", "CPU s",
        "lim rows", "ratio", "CPU r"))
    runs = {}
    for tickets in sizes:
        source = source_for(a.work, tickets, extras)
        limits, consoles = [], []
        # Taken in turns, so that a busy spell of a shared machine falls on both.
        for _ in range(a.repeat):
            limits.append(run_limit(source, folder))
            consoles.append(run_console(a.tracport, source, folder, password))
        limit, limit_cpu = best(limits, 0), best(limits, 1)
        limit_rows = limits[0][2]
        wall, cpu = best(consoles, 0), best(consoles, 2)
        rss = max(run[1] for run in consoles)
        rows = consoles[0][3]
        runs[tickets] = dict(wall=wall, cpu=cpu, rss=rss, size=os.path.getsize(source),
                             limit=limit, limit_cpu=limit_cpu)
        print("%8d %9.1f %9d %10.2f %8.2f %8.1f %8.2f %8.2f %9d %7.2f %7.2f" % (
            tickets, os.path.getsize(source) / MB, rows, wall, cpu, rss / MB, limit, limit_cpu,
            limit_rows, wall / limit, cpu / limit_cpu), flush=True)

    print()
    print("targets:")
    for tickets in sizes:
        if tickets < RATIO_FROM:
            continue
        r = runs[tickets]
        for what, mine, limit in (("wall", r["wall"], r["limit"]), ("CPU", r["cpu"], r["limit_cpu"])):
            print("  tracport/limit at %d tickets, %s: %.2f (<= %.1f) %s" % (
                tickets, what, mine / limit, MAX_LIMIT_RATIO, verdict(mine / limit <= MAX_LIMIT_RATIO)))
    if 20000 in runs and 80000 in runs:
        growth = runs[80000]["wall"] / runs[20000]["wall"]
        print("  80000 / 20000 tickets time: %.2f (<= %.1f) %s" % (
            growth, MAX_GROWTH, verdict(growth <= MAX_GROWTH)))
    if 80000 in runs and LARGE in runs:
        growth = runs[LARGE]["wall"] / runs[80000]["wall"]
        limit_growth = runs[LARGE]["limit"] / runs[80000]["limit"]
        print("  %d / 80000 tickets time: %.2f (<= the limit's %.2f) %s" % (
            LARGE, growth, limit_growth, verdict(growth <= limit_growth)))
    for tickets in sizes:
        r = runs[tickets]
        print("  peak RSS at %d tickets: %.1f MB (<= source %.1f MB + 64 MB) %s" % (
            tickets, r["rss"] / MB, r["size"] / MB, verdict(r["rss"] <= r["size"] + RSS_MARGIN)))

    middle = sizes[len(sizes) // 2] if len(sizes) > 1 else sizes[0]
    if a.window:
        source = source_for(a.work, middle, extras)
        windows = [run_window(a.window, source, folder, password) for _ in range(a.repeat)]
        wall, rss, rows = best(windows, 0), max(run[1] for run in windows), windows[0][2]
        ratio = wall / runs[middle]["wall"]
        print("  window at %d tickets: %.2f s, %.1f MB, %d rows; window/console %.2f (<= %.2f) %s" % (
            middle, wall, rss / MB, rows, ratio, MAX_WINDOW_RATIO,
            verdict(ratio <= MAX_WINDOW_RATIO)))


if __name__ == "__main__":
    main()
