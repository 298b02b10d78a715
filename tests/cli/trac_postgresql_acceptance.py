#!/usr/bin/env python3
"""Moves the converted example project from SQLite to PostgreSQL with the
README's steps, then checks through real Trac's API that every ticket,
change, wiki page and attachment is served from PostgreSQL.

Usage: TRAC/bin/python3 trac_postgresql_acceptance.py README TRACPORT
           EXAMPLE_SQL WORK

The PostgreSQL server is our own: initdb in a temporary folder, listening on
127.0.0.1 at a free port and on no socket file, stopped at the end (and by
the kernel when this script dies first). PostgreSQL refuses to run as root,
so under root the server runs as nobody, in a folder that nobody owns. The
steps are the ```sh blocks of the README's section, run with bash in WORK:
`apt install` is left to the machine, `runuser -u postgres --` becomes a
client of our server as its superuser, ENV, /srv/trac, localhost and
PASSWORD become ours. As root the rest runs as written (runuser to
www-data); otherwise as the running user, without runuser and chown.

Prints "SKIP reason" and exits 0 when PostgreSQL or psycopg2 is missing.
Otherwise prints one line per check ("ok ..." or "FAIL ...") and closes with
"N passed, N failed"; exits 1 when a check failed.
"""

import ctypes
import os
import pwd
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

from acceptance_checks import check, free_port, section_commands, summary

POSTGRES_BIN = "/usr/lib/postgresql/15/bin"
INITIAL_PASSWORD = "tide"
ROLE_PASSWORD = "p@ss/word:%"  # every character the address must escape
SUPERUSER_PASSWORD = "superuser-secret"
PR_SET_PDEATHSIG = 1

def missing_prerequisite():
    for program in ("initdb", "postgres", "createuser", "createdb"):
        if not os.access(os.path.join(POSTGRES_BIN, program), os.X_OK):
            return "no PostgreSQL 15 in %s (Debian's postgresql)" % POSTGRES_BIN
    try:
        import psycopg2  # noqa: F401  pylint: disable=import-outside-toplevel,unused-import
    except ImportError:
        return "no psycopg2 for %s (Debian's python3-psycopg2)" % sys.executable
    return ""


class Server:
    """A PostgreSQL server of our own, as the user that owns its folder."""

    def __init__(self):
        self.as_root = os.geteuid() == 0
        self.account = pwd.getpwnam("nobody") if self.as_root else None
        self.folder = tempfile.mkdtemp(prefix="tracport-postgresql-")
        self.data = os.path.join(self.folder, "data")
        self.port = free_port()
        self.process = None
        if self.as_root:
            os.chown(self.folder, self.account.pw_uid, self.account.pw_gid)

    def _become_owner(self):
        if self.as_root:
            os.setgroups([])
            os.setgid(self.account.pw_gid)
            os.setuid(self.account.pw_uid)
        # Set after the change of user, which would clear it: the server
        # stops when this script ends, however it ends.
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGINT)

    def _run(self, args, **kwargs):
        env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"}
        return subprocess.Popen(args, cwd=self.folder, env=env, preexec_fn=self._become_owner,
                                **kwargs)

    def start(self):
        secret = os.path.join(self.folder, "superuser")
        with open(secret, "w", encoding="utf-8") as f:
            f.write(SUPERUSER_PASSWORD + "\n")
        if self.as_root:
            os.chown(secret, self.account.pw_uid, self.account.pw_gid)
        initdb = self._run([os.path.join(POSTGRES_BIN, "initdb"), "-D", self.data,
                            "--username=postgres", "--pwfile=" + secret,
                            "--auth-local=scram-sha-256", "--auth-host=scram-sha-256",
                            "--encoding=UTF8", "--locale=C.UTF-8"],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        out, _ = initdb.communicate()
        if not check("initdb makes a cluster", initdb.returncode == 0, out[-2000:]):
            return False
        log = open(os.path.join(self.folder, "server.log"), "w", encoding="utf-8")
        if self.as_root:
            os.chown(log.name, self.account.pw_uid, self.account.pw_gid)
        self.process = self._run([os.path.join(POSTGRES_BIN, "postgres"), "-D", self.data,
                                  "-p", str(self.port), "-c", "listen_addresses=127.0.0.1",
                                  "-c", "unix_socket_directories="],
                                 stdout=log, stderr=subprocess.STDOUT)
        log.close()
        return check("the server accepts connections on 127.0.0.1:%d" % self.port,
                     self._wait_ready(), self.log_tail())

    def _wait_ready(self):
        import psycopg2  # pylint: disable=import-outside-toplevel
        for _ in range(150):
            if self.process.poll() is not None:
                return False
            try:
                psycopg2.connect(host="127.0.0.1", port=self.port, user="postgres",
                                 password=SUPERUSER_PASSWORD, dbname="postgres").close()
                return True
            except psycopg2.OperationalError:
                time.sleep(0.2)
        return False

    def log_tail(self):
        try:
            with open(os.path.join(self.folder, "server.log"), encoding="utf-8") as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)  # fast shutdown
            try:
                self.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process is not None:
            check("the server has stopped", self.process.poll() is not None)
        shutil.rmtree(self.folder, ignore_errors=True)


def convert_example(tracport, example_sql, work, env_path, shell_env):
    """The example converted into a new Trac 1.6 environment on SQLite."""
    source = os.path.join(work, "devel.db")
    with sqlite3.connect(source) as db:
        db.executescript(open(example_sql, encoding="utf-8").read())
    password_file = os.path.join(work, "initial-password")
    with open(password_file, "w", encoding="utf-8") as f:
        f.write(INITIAL_PASSWORD + "\n")
    # The custom fields are declared by trac-admin.commands: without them
    # Trac would not read the tickets' custom values.
    steps = [("trac-admin initenv", ["trac-admin", env_path, "initenv", "Example",
                                     "sqlite:db/trac.db"], None),
             ("tracport convert", [tracport, "convert", "--source", source, "--env", env_path,
                                   "--password-file", password_file], None),
             ("trac-admin < trac-admin.commands", ["trac-admin", env_path],
              os.path.join(work, "trac-admin.commands"))]
    if os.geteuid() == 0:
        steps.append(("chown -R www-data: ENV", ["chown", "-R", "www-data:", env_path], None))
    for name, step, stdin in steps:
        with open(stdin or os.devnull, encoding="utf-8") as commands:
            done = subprocess.run(step, cwd=work, env=shell_env, stdin=commands,
                                  capture_output=True, text=True)
        if not check(name, done.returncode == 0, done.stdout[-2000:] + done.stderr[-2000:]):
            return False
    return True


def run_section(readme, server, srv, env_path, shell_env):
    """The README's steps onto our server; returns the address Trac was given."""
    import urllib.parse  # pylint: disable=import-outside-toplevel
    as_root = os.geteuid() == 0
    address = "postgres://trac:%s@127.0.0.1:%d/trac" % (
        urllib.parse.quote(ROLE_PASSWORD, safe=""), server.port)
    client_env = dict(shell_env, PGHOST="127.0.0.1", PGPORT=str(server.port), PGUSER="postgres",
                      PGPASSWORD=SUPERUSER_PASSWORD)
    commands = section_commands(readme, "Trac on PostgreSQL")
    check("the section has its commands", len(commands) >= 4, str(commands))
    for raw in commands:
        if raw.startswith("apt "):
            continue
        command, env, stdin = raw, shell_env, ""
        if raw.startswith("runuser -u postgres -- "):
            command = raw[len("runuser -u postgres -- "):]
            env = client_env
            stdin = (ROLE_PASSWORD + "\n") * 2
        command = command.replace("postgres://trac:PASSWORD@localhost/trac", address)
        command = command.replace("/srv/trac", srv).replace(" ENV ", " %s " % env_path)
        if not as_root:
            if command.startswith("chown "):
                continue
            command = command.replace("runuser -u www-data -- ", "")
        # A session of its own has no terminal, so createuser's prompt reads
        # the password from standard input.
        done = subprocess.run(["bash", "-c", command], cwd=srv, env=env, input=stdin,
                              capture_output=True, text=True, start_new_session=True)
        check("README: " + raw, done.returncode == 0, done.stdout[-2000:] + done.stderr[-2000:])
    return address


def sqlite_rows(path, sql):
    with sqlite3.connect(path) as db:
        return sorted(tuple(row) for row in db.execute(sql).fetchall())


def check_served(env, sqlite_path, address):
    """Every row that matters, as Trac reads it, against the SQLite copy."""
    from trac.attachment import Attachment  # pylint: disable=import-outside-toplevel
    from trac.db.api import DatabaseManager  # pylint: disable=import-outside-toplevel
    from trac.ticket.model import Ticket  # pylint: disable=import-outside-toplevel
    from trac.util.datefmt import to_utimestamp  # pylint: disable=import-outside-toplevel
    from trac.wiki.model import WikiPage  # pylint: disable=import-outside-toplevel

    check("trac.ini names the PostgreSQL database",
          DatabaseManager(env).connection_uri == address, DatabaseManager(env).connection_uri)
    server = env.db_query("SELECT version()")[0][0]
    check("Trac reads from PostgreSQL", server.startswith("PostgreSQL "), server)

    fields = ["type", "component", "severity", "priority", "owner", "reporter", "cc", "version",
              "milestone", "status", "resolution", "summary", "description", "keywords"]
    tickets = sqlite_rows(sqlite_path, "SELECT id, %s FROM ticket" % ", ".join(fields))
    custom = sqlite_rows(sqlite_path, "SELECT ticket, name, value FROM ticket_custom")
    check("the example has tickets with custom fields", len(tickets) > 0 and len(custom) > 0)
    for number, *values in tickets:
        ticket = Ticket(env, number)
        expected = dict(zip(fields, (value or "" for value in values)))
        expected.update((name, value) for owner, name, value in custom if owner == number)
        served = {field: ticket[field] for field in expected}
        check("ticket #%d with every field" % number, served == expected,
              repr((served, expected)))

    changes = sqlite_rows(sqlite_path, "SELECT ticket, time, author, field, oldvalue, newvalue "
                          "FROM ticket_change")
    served = sorted(tuple(row) for row in env.db_query(
        "SELECT ticket, time, author, field, oldvalue, newvalue FROM ticket_change"))
    check("all %d ticket changes" % len(changes), len(changes) > 0 and served == changes,
          "%d served" % len(served))
    for number, *_ in tickets:
        # The history shows attachments too, each with its description.
        history = [(to_utimestamp(when), author, field, old, new)
                   for when, author, field, old, new, _ in Ticket(env, number).get_changelog()]
        stored = [tuple(change[1:]) for change in changes if change[0] == number]
        missing = [change for change in stored if change not in history]
        check("ticket #%d has its %d changes in its history" % (number, len(stored)),
              not missing, repr(missing))

    for name, version, text in sqlite_rows(sqlite_path, "SELECT name, version, text FROM wiki"):
        page = WikiPage(env, name, version)
        check("wiki page %s version %d" % (name, version), page.exists and page.text == text)

    attachments = sqlite_rows(sqlite_path, "SELECT type, id, filename, size FROM attachment")
    check("the example has attachments", len(attachments) > 0)
    for realm, parent, filename, size in attachments:
        name = "attachment %s:%s:%s" % (realm, parent, filename)
        try:
            with Attachment(env, realm, parent, filename).open() as f:
                data = f.read()
        except Exception as e:  # pylint: disable=broad-except
            check(name, False, repr(e))
            continue
        check(name, len(data) == size)


def main():
    readme, tracport, example_sql, work = sys.argv[1:5]
    reason = missing_prerequisite()
    if reason:
        print("SKIP " + reason)
        return 0
    work = os.path.abspath(work)
    os.chmod(work, 0o755)  # the web server's user walks into ENV
    srv = os.path.join(work, "srv")
    os.mkdir(srv)
    env_path = os.path.join(srv, "project")
    path = os.pathsep.join([POSTGRES_BIN, os.path.dirname(os.path.abspath(tracport)),
                            os.path.dirname(sys.executable), os.environ.get("PATH", "")])
    shell_env = dict(os.environ, PATH=path)
    for name in ("PGHOST", "PGPORT", "PGUSER", "PGPASSWORD", "PGDATABASE", "PGSERVICE"):
        shell_env.pop(name, None)

    server = Server()
    try:
        if server.start() and convert_example(tracport, example_sql, work, env_path, shell_env):
            address = run_section(readme, server, srv, env_path, shell_env)
            # It holds the role's password now.
            mode = os.stat(os.path.join(env_path, "conf", "trac.ini")).st_mode
            check("trac.ini is readable by its owner only", mode & 0o077 == 0, oct(mode))
            # Whatever Trac serves now cannot come from the SQLite file.
            sqlite_path = os.path.join(work, "sqlite-trac.db")
            os.rename(os.path.join(env_path, "db", "trac.db"), sqlite_path)
            from trac.env import Environment  # pylint: disable=import-outside-toplevel
            env = Environment(env_path)
            try:
                check_served(env, sqlite_path, address)
            finally:
                env.shutdown()
    finally:
        server.stop()
    return summary()


if __name__ == "__main__":
    sys.exit(main())
