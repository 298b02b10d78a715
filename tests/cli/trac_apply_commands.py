#!/usr/bin/env python3
"""Applies trac-admin commands files to a new Trac environment, with real Trac.

Usage: TRAC/bin/python3 trac_apply_commands.py FOLDER COMMANDS_FILE [COMMANDS_FILE...]

Makes a Trac environment in FOLDER/env with `trac-admin initenv`, reads its
configuration and permissions, runs `trac-admin FOLDER/env < COMMANDS_FILE`
for each file in turn as an administrator would, and reads them again.
Prints, one per line,
tab-separated, values as the hexadecimal digits of their UTF-8 bytes:
  stderr   HEX                     what trac-admin wrote to standard error
  section  NAME                    a section of trac.ini that the file changed
  permissions-changed              when the permission table changed
  option   SECTION OPTION HEX      every option of [ticket], [ticket-custom]
                                   and [ticket-workflow] afterwards
  status   HEX                     every status Trac's workflow knows
  action   NAME                    every action of Trac's workflow
  field    NAME TYPE HEX HEX       every custom field Trac knows, with its
                                   label and its choices joined by "|"
"""

import os
import subprocess
import sys

from trac.env import Environment
from trac.ticket.api import TicketSystem
from trac.ticket.default_workflow import ConfigurableTicketWorkflow


def hexed(text):
    return text.encode("utf-8", "surrogateescape").hex()


def state(path):
    env = Environment(path)
    sections = {}
    for section in env.config.parser.sections():
        sections[section] = dict(env.config.parser.items(section))
    permissions = sorted(env.db_query("SELECT username, action FROM permission"))
    statuses = TicketSystem(env).get_all_status()
    actions = sorted(ConfigurableTicketWorkflow(env).actions)
    fields = [(f["name"], f["type"], f["label"], "|".join(f.get("options", [])))
              for f in TicketSystem(env).custom_fields]
    env.shutdown()
    return sections, permissions, statuses, actions, fields


def main():
    folder, commands_files = sys.argv[1], sys.argv[2:]
    env = os.path.join(folder, "env")
    admin = os.path.join(os.path.dirname(sys.executable), "trac-admin")
    subprocess.run([admin, env, "initenv", "project", "sqlite:db/trac.db"], check=True,
                   stdout=subprocess.DEVNULL)
    before_sections, before_permissions, _, _, _ = state(env)
    out = []
    for commands in commands_files:
        with open(commands, "rb") as standard_input:
            applied = subprocess.run([admin, env], stdin=standard_input,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        for line in applied.stderr.decode("utf-8", "surrogateescape").splitlines():
            out.append(("stderr", hexed(line)))
    after_sections, after_permissions, statuses, actions, fields = state(env)

    for name in sorted(set(before_sections) | set(after_sections)):
        if before_sections.get(name) != after_sections.get(name):
            out.append(("section", name))
    if before_permissions != after_permissions:
        out.append(("permissions-changed",))
    for section in ("ticket", "ticket-custom", "ticket-workflow"):
        for option, value in sorted(after_sections.get(section, {}).items()):
            out.append(("option", section, option, hexed(value)))
    for status in statuses:
        out.append(("status", hexed(status)))
    for action in actions:
        out.append(("action", action))
    for name, kind, label, options in fields:
        out.append(("field", name, kind, hexed(label), hexed(options)))
    sys.stdout.write("".join("\t".join(fields) + "\n" for fields in out))


if __name__ == "__main__":
    main()
