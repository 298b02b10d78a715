"""What the real-Trac acceptance scripts share: their check lines and their
summary, the commands of a README section, and a free local port."""

import socket

results = []


def check(name, passed, detail=""):
    """Prints "ok NAME" or "FAIL NAME: DETAIL" and returns `passed`."""
    results.append(passed)
    line = ("ok   " if passed else "FAIL ") + name
    if detail and not passed:
        line += ": " + detail
    print(line, flush=True)
    return passed


def summary():
    """Prints "N passed, N failed"; returns the exit status: 1 when a check failed."""
    failed = results.count(False)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


def section_commands(readme, heading):
    """The lines of the ```sh blocks in the README section `heading`, in order."""
    text = open(readme, encoding="utf-8").read()
    start = text.index("\n## " + heading + "\n")
    end = text.find("\n## ", start + 1)
    commands, inside = [], False
    for line in text[start:end if end >= 0 else None].splitlines():
        stripped = line.strip()
        if stripped == ("```" if inside else "```sh"):
            inside = not inside
        elif inside and stripped:
            commands.append(stripped)
    return commands


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]
