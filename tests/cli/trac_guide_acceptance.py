#!/usr/bin/env python3
"""Runs the README's guide into Trac, as written, on our example project, then
checks the result through real Trac's API and over HTTP.

Usage: TRAC/bin/python3 trac_guide_acceptance.py README TRACPORT EXAMPLE_SQL
           WORK TARGET [OLD_TRAC_SQL...]

TARGET is "1.6" (convert into the database `initenv` made) or "0.11" (put the
database built from OLD_TRAC_SQL in its place first, as the guide allows).
The guide's commands are the ```sh blocks of its section, run in order with
bash in WORK, with its placeholders replaced: ENV, old-trac.db, the password
file's place and tracd's port. As root they run as written (runuser to
www-data); otherwise as the running user, without runuser and chown.

Prints one line per check ("ok ..." or "FAIL ...") and closes with
"N passed, N failed"; exits 1 when a check failed.
"""

import hashlib
import http.cookiejar
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import time
import urllib.parse
import urllib.request

from acceptance_checks import check, free_port, section_commands, summary

PASSWORD = "tide"
DEVELOPER = "marta"
# The example's attachments as Trac should hold them: by source row, the
# parent and the file name (decoded, stripped of its path, numbered).
EXPECTED_NAMES = {
    1: ("ticket", "1", "crash.log"),
    2: ("ticket", "1", "crash (2).log"),
    3: ("ticket", "2", "schéma.png"),
    4: ("ticket", "3", "Prüfbericht_潮位.pdf"),
    5: ("ticket", "4", "retries.csv"),
    6: ("wiki", "MountingTheGauge", "bracket.txt"),
}

def tree(path):
    """Every file below `path` with its bytes' digest."""
    files = {}
    for folder, _, names in os.walk(path):
        for name in names:
            full = os.path.join(folder, name)
            with open(full, "rb") as f:
                files[os.path.relpath(full, path)] = hashlib.sha1(f.read()).hexdigest()
    return files


def adapt(command, places, as_root):
    for placeholder, value in places:
        command = re.sub(placeholder, value, command)
    if not as_root:
        command = command.replace("runuser -u www-data -- ", "")
        command = command.replace("install -D -o www-data ", "install -D ")
    return command


def run_guide(args):
    readme, tracport, example_sql, work, target = args[:5]
    old_sql = args[5:]
    as_root = os.geteuid() == 0
    work = os.path.abspath(work)
    os.makedirs(work, exist_ok=True)
    os.chmod(work, 0o755)  # the web server's user walks into ENV
    env_path = os.path.join(work, "env")
    source = os.path.join(work, "devel.db")
    with sqlite3.connect(source) as db:
        db.executescript(open(example_sql, encoding="utf-8").read())
    if target == "0.11":
        with sqlite3.connect(os.path.join(work, "old-trac.db")) as db:
            for path in old_sql:
                db.executescript(open(path, encoding="utf-8").read())

    port = free_port()
    places = [(r"\bENV\b", env_path), (r"\bold-trac\.db\b", os.path.join(work, "old-trac.db")),
              (r"/srv/trac/passwd", os.path.join(work, "srv", "passwd")),
              (r"--port 8000\b", "--port %d" % port)]
    path = os.pathsep.join([os.path.dirname(os.path.abspath(tracport)),
                            os.path.dirname(sys.executable), os.environ.get("PATH", "")])
    shell_env = dict(os.environ, PATH=path)
    tracd = None
    commands = section_commands(readme, "Taking the result into Trac")
    check("the guide has its commands", len(commands) >= 10, str(commands))
    for raw in commands:
        command = adapt(raw, places, as_root)
        if "old-trac.db" in raw and target != "0.11":
            continue
        if not as_root and raw.startswith("chown "):
            continue
        if "tracd " in raw:
            tracd = subprocess.Popen(["bash", "-c", "exec " + command], cwd=work, env=shell_env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
            continue
        before = tree(env_path) if "--dry-run" in raw else None
        stdin = PASSWORD + "\n" if raw.startswith("tracport convert") else ""
        done = subprocess.run(["bash", "-c", command], cwd=work, env=shell_env, input=stdin,
                              capture_output=True, text=True)
        check("guide: " + raw, done.returncode == 0, done.stdout[-2000:] + done.stderr[-2000:])
        if raw.startswith("tracport convert"):
            check("its log ends with Conversion Completed",
                  done.stdout.endswith("\nConversion Completed\n"), done.stdout[-500:])
        if before is not None:
            check("the dry run left the environment as it was", tree(env_path) == before)
        if "before-conversion" in raw:
            backup = os.path.join(work, "env.before-conversion")
            copied = tree(backup)
            again = subprocess.run(["bash", "-c", command], cwd=work, env=shell_env,
                                   capture_output=True, text=True)
            check("a second backup is refused and nests nothing",
                  again.returncode != 0 and tree(backup) == copied, again.stderr)
    return env_path, source, port, tracd


def check_attachments(env, source):
    from trac.attachment import Attachment
    from trac.util.datefmt import to_utimestamp

    rows = sqlite3.connect(source).execute(
        "SELECT atn, tn, date, user, description, content FROM attachment ORDER BY atn").fetchall()
    stored = env.db_query("SELECT type, id, filename FROM attachment")
    check("one Trac attachment per CVSTrac attachment", len(stored) == len(rows),
          "%d of %d" % (len(stored), len(rows)))
    for atn, _, date, user, description, content in rows:
        realm, parent, filename = EXPECTED_NAMES[atn]
        name = "attachment %s:%s:%s" % (realm, parent, filename)
        try:
            attachment = Attachment(env, realm, parent, filename)
            with attachment.open() as f:
                data = f.read()
        except Exception as e:  # pylint: disable=broad-except
            check(name + " opens", False, repr(e))
            continue
        check(name + " opens with the exact bytes", data == bytes(content))
        check(name + " keeps author, time and description",
              (attachment.author, to_utimestamp(attachment.date), attachment.description) ==
              (user, date * 1000000, description),
              repr((attachment.author, attachment.date, attachment.description)))


def check_workflow(env):
    from trac.test import MockRequest
    from trac.ticket.api import TicketSystem
    from trac.ticket.default_workflow import ConfigurableTicketWorkflow
    from trac.ticket.model import Ticket

    ticket_id = env.db_query("SELECT id FROM ticket WHERE status = 'active' ORDER BY id")[0][0]
    workflow = ConfigurableTicketWorkflow(env)

    def act(target_status, args, owner=None):
        ticket = Ticket(env, ticket_id)
        req = MockRequest(env, authname=DEVELOPER, args=args)
        actions = list(TicketSystem(env).get_available_actions(req, ticket))
        wanted = None
        for action in actions:
            if owner is not None and "set_owner" in workflow.actions[action]["operations"]:
                wanted = action
            elif owner is None and workflow.actions[action]["newstate"] == target_status:
                wanted = action
        if wanted is None:
            return "no action of %s leads there: %s" % (DEVELOPER, actions)
        for key in list(args):
            req.args["action_%s_%s" % (wanted, key)] = args[key]
        changes = workflow.get_ticket_changes(req, ticket, wanted)
        for field, value in changes.items():
            ticket[field] = value
        ticket.save_changes(DEVELOPER, "acceptance: " + wanted)
        ticket = Ticket(env, ticket_id)
        if owner is not None:
            return "" if ticket["owner"] == owner else "owner is " + ticket["owner"]
        return "" if ticket["status"] == target_status else "status is " + ticket["status"]

    problem = act("closed", {"resolve_resolution": "fixed"})
    check("a developer closes active ticket #%d" % ticket_id, problem == "", problem)
    problem = act("active", {})
    check("and reopens it", problem == "", problem)
    owner = "tomas" if Ticket(env, ticket_id)["owner"] != "tomas" else "marta"
    problem = act(None, {"reassign_owner": owner}, owner=owner)
    check("and reassigns it to " + owner, problem == "", problem)


def check_owner_actions(env):
    """Every open ticket offers a developer an action that changes its owner."""
    from trac.test import MockRequest
    from trac.ticket.api import TicketSystem
    from trac.ticket.default_workflow import ConfigurableTicketWorkflow
    from trac.ticket.model import Ticket

    workflow = ConfigurableTicketWorkflow(env)
    for (ticket_id,) in env.db_query("SELECT id FROM ticket WHERE status <> 'closed' ORDER BY id"):
        ticket = Ticket(env, ticket_id)
        req = MockRequest(env, authname=DEVELOPER)
        actions = [action for action in TicketSystem(env).get_available_actions(req, ticket)
                   if "set_owner" in workflow.actions[action]["operations"]]
        check("open ticket #%d offers an action that changes its owner" % ticket_id,
              len(actions) > 0)


def check_text_history(env):
    """Each ticket's description and remarks are the new value of their last change."""
    from trac.ticket.model import Ticket

    for (ticket_id,) in env.db_query("SELECT id FROM ticket ORDER BY id"):
        ticket = Ticket(env, ticket_id)
        last = {}
        for _, _, field, _, new, _ in ticket.get_changelog():
            last[field] = new
        for field in ("description", "remarks"):
            if field in last:
                check("#%d: the %s is the new value of its last change" % (ticket_id, field),
                      ticket[field] == last[field], repr((ticket[field], last[field])))


def check_lists(env, source):
    """Trac lists types and components by CVSTrac's labels, and a custom
    field with choices of its own offers them."""
    from trac.ticket.api import TicketSystem
    from trac.ticket.model import Component, Type

    def labels(kind):
        rows = sqlite3.connect(source).execute(
            "SELECT value FROM enums WHERE type = ? ORDER BY idx", (kind,)).fetchall()
        return [re.sub(r"[\x00-\x1f\x7f]", " ", value).strip() for (value,) in rows]

    types = [item.name for item in Type.select(env)]
    check("the type list shows CVSTrac's labels", types == labels("type"), str(types))
    components = sorted(item.name for item in Component.select(env))
    check("the component list shows CVSTrac's labels", components == sorted(labels("subsys")),
          str(components))
    fields = {field["name"]: field for field in TicketSystem(env).custom_fields}
    board = fields.get("board_revision", {})
    check("board_revision offers CVSTrac's choices",
          board.get("type") == "select" and board.get("options") == labels("extra1"), str(board))


def check_defaults(env):
    from trac.ticket.model import Component, Priority, Severity, Type

    for field, model in (("type", Type), ("priority", Priority), ("severity", Severity),
                         ("component", Component)):
        value = env.config.get("ticket", "default_" + field)
        names = [item.name for item in model.select(env)]
        check("new-ticket default %s '%s' exists" % (field, value), value in names, str(names))


def check_http(env, port):
    base = "http://127.0.0.1:%d" % port
    for _ in range(100):
        try:
            urllib.request.urlopen(base + "/", timeout=2).read()
            break
        except Exception:  # pylint: disable=broad-except
            time.sleep(0.2)
    jar = http.cookiejar.CookieJar()
    digest = urllib.request.HTTPDigestAuthHandler()
    digest.add_password("trac", base, DEVELOPER, PASSWORD)
    opener = urllib.request.build_opener(digest, urllib.request.HTTPCookieProcessor(jar))

    def get(path):
        try:
            with opener.open(base + path, timeout=30) as response:
                return response.status, response.read()
        except urllib.error.HTTPError as e:
            return e.code, e.read()

    status, _ = get("/login")
    check("digest login of %s" % DEVELOPER, status == 200, str(status))
    for (name,) in env.db_query("SELECT DISTINCT name FROM wiki ORDER BY name"):
        status, body = get("/wiki/" + urllib.parse.quote(name))
        check("wiki page %s renders" % name, status == 200 and b"Trac Error" not in body,
              str(status))
    for (number,) in env.db_query("SELECT id FROM ticket ORDER BY id"):
        status, body = get("/ticket/%d" % number)
        check("ticket #%d renders" % number, status == 200 and b"Trac Error" not in body,
              str(status))
    for realm, parent, filename in EXPECTED_NAMES.values():
        from trac.attachment import Attachment
        with Attachment(env, realm, parent, filename).open() as f:
            expected = f.read()
        status, body = get("/raw-attachment/%s/%s/%s" % (
            realm, urllib.parse.quote(parent), urllib.parse.quote(filename)))
        check("%s:%s:%s downloads byte for byte" % (realm, parent, filename),
              status == 200 and body == expected, str(status))


def main():
    env_path, source, port, tracd = run_guide(sys.argv[1:])
    try:
        from trac.env import Environment
        env = Environment(env_path)
        check("the environment needs no upgrade", not env.needs_upgrade())
        check_attachments(env, source)
        check_defaults(env)
        check_lists(env, source)
        check_owner_actions(env)
        check_text_history(env)
        check_http(env, port)
        check_workflow(env)
        env.shutdown()
    finally:
        if tracd is not None:
            os.killpg(tracd.pid, signal.SIGTERM)
            try:
                tracd.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(tracd.pid, signal.SIGKILL)
                tracd.wait()
    return summary()


if __name__ == "__main__":
    sys.exit(main())
