#!/usr/bin/env python3
"""Replays a trac-admin commands file the way Trac's console and workflow read it.

Usage: trac_admin_replay.py FILE [FILE ...]
       trac_admin_replay.py --tokens FILE

Starts from the options of a new Trac 1.6 environment that the commands
touch, applies every file in turn (each line read as `trac-admin ENV < FILE`
reads it, see read_commands; "config set" and "config remove" as Trac's
config command does them, a remove of a missing option reported as an
error), then reads the
ticket workflow as Trac's ConfigurableTicketWorkflow does. Prints, one per
line, tab-separated:
  error   LINE-NUMBER MESSAGE      a command Trac would refuse
  option  SECTION OPTION VALUE     every option of [ticket] and [ticket-custom]
  create  STATUS                   a status a new ticket can start in
  move    FROM TO ACTION OPERATIONS PERMISSIONS LABEL
                                   for each status and each action offered in it

With --tokens, prints for each line of FILE the arguments the console makes
of it, each as the hexadecimal digits of its UTF-8 bytes, tab-separated.
"""

import shlex
import sys

# The [ticket-workflow] of a new Trac 1.6 environment (basic-workflow.ini).
BASIC_WORKFLOW = """\
leave = * -> *
leave.operations = leave_status
leave.default = 1
create = <none> -> new
create.default = 1
create_and_assign = <none> -> assigned
create_and_assign.label = assign
create_and_assign.permissions = TICKET_MODIFY
create_and_assign.operations = may_set_owner
accept = new,assigned,accepted,reopened -> accepted
accept.permissions = TICKET_MODIFY
accept.operations = set_owner_to_self
resolve = new,assigned,accepted,reopened -> closed
resolve.permissions = TICKET_MODIFY
resolve.operations = set_resolution
reassign = new,assigned,accepted,reopened -> assigned
reassign.permissions = TICKET_MODIFY
reassign.operations = set_owner
reopen = closed -> reopened
reopen.permissions = TICKET_CREATE
reopen.operations = del_resolution
"""


def fresh_config():
    config = {"ticket-workflow": {},
              "ticket": {"default_type": "defect", "default_priority": "major",
                         "default_severity": "", "default_component": ""}}
    for line in BASIC_WORKFLOW.splitlines():
        option, value = (part.strip() for part in line.split("=", 1))
        config["ticket-workflow"][option] = value
    return config


def read_commands(path):
    """Yields (line number, arguments or the error that splitting raised).

    As trac-admin 1.6 reads standard input (trac/admin/console.py): lines end
    at a line feed only, each is stripped, every backslash is doubled (onecmd
    in interactive mode), then split like a POSIX shell (arg_tokenize).
    """
    with open(path, encoding="utf-8", errors="surrogateescape", newline="\n") as commands:
        text = commands.read()
    for number, line in enumerate(text.split("\n")[:-1], 1):
        line = line.strip().replace("\\", "\\\\")
        lexer = shlex.shlex(line, posix=True)
        lexer.whitespace_split = True
        lexer.commenters = ""
        try:
            yield number, list(lexer) or [""], None
        except ValueError as error:
            yield number, None, error


def apply(config, path, out):
    for number, args, error in read_commands(path):
        if error is not None:
            out.append(("error", str(number), "cannot split: %s" % error))
            continue
        if args[:2] == ["config", "set"] and len(args) == 5:
            config.setdefault(args[2], {})[args[3].lower()] = args[4].strip()
        elif args[:2] == ["config", "remove"] and len(args) == 3:
            if not config.get(args[2]):
                out.append(("error", str(number), "Section '%s' doesn't exist" % args[2]))
            else:
                del config[args[2]]
        elif args[:2] == ["config", "remove"] and len(args) == 4:
            section = config.get(args[2], {})
            if args[3].lower() not in section:
                out.append(("error", str(number), "Option '%s' doesn't exist in section "
                            "'%s'" % (args[3], args[2])))
            else:
                del section[args[3].lower()]
                if not section:
                    del config[args[2]]
        else:
            out.append(("error", str(number), "not a config command: %r" % args))


def to_list(text):
    return [item.strip() for item in text.split(",") if item.strip()]


def parse_workflow(options):
    """Trac's parse_workflow_config, reduced to what the tests look at."""
    actions = {}
    for option, value in options.items():
        name, _, attribute = option.partition(".")
        action = actions.setdefault(name, {"oldstates": [], "newstate": "", "label": "",
                                           "default": 0, "operations": [], "permissions": []})
        if not attribute:
            parts = [part.strip() for part in value.split("->")]
            if len(parts) != 2:
                continue
            action["oldstates"] = to_list(parts[0])
            action["newstate"] = parts[1]
        elif attribute == "default":
            action["default"] = int(value)
        elif attribute in ("operations", "permissions"):
            action[attribute] = to_list(value)
        else:
            action[attribute] = value
    for name, action in actions.items():
        if not action["label"]:
            action["label"] = name.replace("_", " ").strip()
    return actions


def print_tokens(path):
    for number, args, error in read_commands(path):
        if error is not None:
            sys.stdout.write("error\t%d\n" % number)
        else:
            sys.stdout.write("\t".join(
                arg.encode("utf-8", "surrogateescape").hex() for arg in args) + "\n")


def main():
    if sys.argv[1:2] == ["--tokens"]:
        print_tokens(sys.argv[2])
        return
    out = []
    config = fresh_config()
    for path in sys.argv[1:]:
        apply(config, path, out)
    for section in ("ticket", "ticket-custom"):
        for option, value in sorted(config.get(section, {}).items()):
            out.append(("option", section, option, value))
    actions = parse_workflow(config.get("ticket-workflow", {}))
    states = set()
    for action in actions.values():
        states.update(action["oldstates"])
        states.add(action["newstate"])
    states -= {"*", "<none>", ""}
    for name, action in sorted(actions.items()):
        if "<none>" in action["oldstates"]:
            out.append(("create", action["newstate"]))
    for state in sorted(states):
        for name, action in sorted(actions.items()):
            if action["newstate"] == "*" and "leave_status" not in action["operations"]:
                continue  # left to another controller, which Trac 1.6 does not have
            if state in action["oldstates"] or "*" in action["oldstates"]:
                target = state if action["newstate"] == "*" else action["newstate"]
                out.append(("move", state, target, name, ",".join(sorted(action["operations"])),
                            ",".join(action["permissions"]), action["label"]))
    sys.stdout.write("".join("\t".join(fields) + "\n" for fields in out))


if __name__ == "__main__":
    main()
