#!/usr/bin/env python3
"""Peak memory of a run whose source holds one very large description and wiki text.

Builds a source from the repository's own small project
(tests/fixtures/cvstrac-project.sql) with the description of its first
ticket and the text of its first wiki revision grown to the sizes given,
converts it into a Trac 1.6 database made from tests/fixtures/trac-1.6-schema.sql
and prints the peak resident memory against the largest text. With
--markup the texts hold CVSTrac markup (and their translation grows).
"""

import argparse
import os
import sqlite3
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MB = 1024 * 1024
PLAIN_LINE = "A line of a description with plain words only, nothing that CVSTrac formats\n"
MARKUP_LINE = "A line of a description with *bold* and _italic_ words, ticket #1 and CamelCase.\n"


def fixture(name):
    with open(os.path.join(REPO, "tests", "fixtures", name), encoding="utf-8") as f:
        return f.read()


def make_source(path, description_mb, wiki_mb, line):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.executescript(fixture("cvstrac-project.sql"))
    text = line * (description_mb * MB // len(line))
    db.execute("UPDATE ticket SET description = ? WHERE tn = (SELECT min(tn) FROM ticket)", (text,))
    del text
    text = line * (wiki_mb * MB // len(line))
    db.execute("UPDATE wiki SET text = ? WHERE rowid = (SELECT min(rowid) FROM wiki)", (text,))
    db.commit()
    db.close()


def make_target(path):
    for leftover in (path, path + "-journal"):
        if os.path.exists(leftover):
            os.remove(leftover)
    db = sqlite3.connect(path)
    db.executescript(fixture("trac-1.6-schema.sql"))
    db.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tracport", required=True)
    ap.add_argument("--work", default="/tmp/tracport-large-text")
    ap.add_argument("--description-mb", type=int, default=900)
    ap.add_argument("--wiki-mb", type=int, default=100)
    ap.add_argument("--markup", action="store_true")
    a = ap.parse_args()
    os.makedirs(a.work, exist_ok=True)
    source = os.path.join(a.work, "devel-%d-%d%s.db" % (
        a.description_mb, a.wiki_mb, "-markup" if a.markup else ""))
    if not os.path.exists(source):
        print("generating %s ..." % source, flush=True)
        make_source(source + ".part", a.description_mb, a.wiki_mb,
                    MARKUP_LINE if a.markup else PLAIN_LINE)
        os.replace(source + ".part", source)
    password = os.path.join(a.work, "password.txt")
    with open(password, "w") as f:
        f.write("bench-password\n")
    largest = max(a.description_mb, a.wiki_mb) * MB
    print("%-6s %10s %10s %8s %7s" % ("markup", "largest MB", "peak MB", "peak/text", "wall s"))
    for markup in ("keep", "trac"):
        target = os.path.join(a.work, "trac.db")
        make_target(target)
        start = time.monotonic()
        with open(os.path.join(a.work, "log.txt"), "wb") as log:
            process = subprocess.Popen(
                [a.tracport, "convert", "--markup=" + markup, "--source", source, "--target",
                 target, "--password-file", password], cwd=a.work, stdout=log,
                stderr=subprocess.STDOUT)
            _, status, usage = os.wait4(process.pid, 0)
        wall = time.monotonic() - start
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit("tracport failed: see %s" % os.path.join(a.work, "log.txt"))
        peak = usage.ru_maxrss * 1024
        print("%-6s %10.0f %10.0f %8.2f %7.1f" % (markup, largest / MB, peak / MB,
                                                  peak / largest, wall), flush=True)


if __name__ == "__main__":
    main()
