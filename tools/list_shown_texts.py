#!/usr/bin/env python3
"""Lists every numbered message, alert resource and keyed text the built code
can show, read from the source itself so that the list cannot fall behind it.

Usage: tools/list_shown_texts.py [source root]

Prints one line per text, sorted:

  message T N   entry N of numbered string table T (show_alert and the other
                message routines, which alert 6 shows, and failures reported
                as report_failure(Status::alert(N)); keys "Str#|T_N")
  alert N       the 'ALRT' resource N and its items (the alert runners)
  key S|K       entry K of string-table section S (the keyed messages)
  either N      an alert constant no call site above resolved (it reaches a
                runner through a table or a variable): message 1 N or alert N

An argument is resolved when it is a number or a named integer constant of
the tree (one defined in the same file first); a function that hands one of
its parameters to a routine on to another is that routine for its callers,
so wrappers such as show_format_alert(alert) resolve at their call sites.
"""
import os
import re
import sys

SOURCE_FOLDERS = ("app", "BrushEngine", "platform", "foundation", "rip", "tools")

# Routine -> (kind, table or None, argument position).
#   kind "message": the argument is entry N of the table (None: the table is
#   argument 0 and the entry argument 1); "alert": an 'ALRT' id.
SINKS = {
    "show_alert": ("message", 1, 0),
    "show_caution_message": ("message", 1, 0),
    "show_note_message": ("message", 1, 0),
    "show_stop_message_146": ("message", 1, 0),
    "show_note_message_with_alert": ("message", 1, 0),
    "show_script_message": ("message", 32, 0),
    "show_code_message": ("message", 25, 0),
    "show_table_message": ("message", None, 1),
    "GetIndString": ("message", None, 1),
    "localized_system_string": ("message", None, 1),
    "run_note_alert": ("alert", None, 0),
    "run_caution_alert": ("alert", None, 0),
    "run_stop_alert": ("alert", None, 0),
    "show_alert_with_numbers": ("alert", None, 0),
    # report_failure(Status::alert(N ...)): a general message, shown by
    # show_alert (see STATUS_ALERT).
    "report_failure_status_alert": ("message", 1, 0),
}
# The second alert of show_note_message_with_alert.
EXTRA_SINKS = {"show_note_message_with_alert": ("alert", None, 1)}
# The routines themselves: their parameters are not call sites.
SINK_FILES = {os.path.join("app", "services", "Alerts.cpp"),
              os.path.join("app", "services", "StringTables.cpp")}

CONSTANT = re.compile(
    r"constexpr\s+(?:u?int(?:8|16|32|64)_t|int|short|long|auto)\s+(k\w+)\s*=\s*([-\w]+)\s*;")
FUNCTION = re.compile(r"\b(\w+)\s*\(([^()]*)\)\s*(?:const\s*)?(?:override\s*)?\{")
# Numbered entries named as keys of section "Str#" ("Str#|1_31"), wherever
# the code spells one.
STR_KEY = re.compile(r"\"Str#\|(\d+)_(\d+)\"")
STRING_CONSTANT = re.compile(r"constexpr\s+const\s+char\s*\*\s*(k\w+)\s*=\s*\"([^\"]*)\"\s*;")
ALERT_NAME = re.compile(r"^k(?:Alert|Caution)\w*$")
# Alert-named constants that are not alerts: button styles, button numbers
# item kinds and window classes.
NOT_ALERTS = re.compile(r"^kAlertStyle\w*$|^k\w*Button$|^kAlert\w*Item\w*$|^kAlert\w*Class$")


def sources(root):
    for folder in SOURCE_FOLDERS:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    path = os.path.join(base, name)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        yield os.path.relpath(path, root), f.read()


# A failure reported as a general message goes to show_alert
# (app/services/Status.cpp, show_status); the two calls read as one routine.
STATUS_ALERT = re.compile(r"\breport_failure\s*\(\s*(?:bw::\w+::)?Status::alert\s*\(")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return STATUS_ALERT.sub("report_failure_status_alert(", text)


def arguments(text, open_at):
    """The top-level arguments of the call whose "(" is at open_at."""
    depth, start, out = 0, open_at + 1, []
    for i in range(open_at, len(text)):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                out.append(text[start:i].strip())
                return out
        elif c == "," and depth == 1:
            out.append(text[start:i].strip())
            start = i + 1
    return out


BRACE = re.compile(r"[{}]")
CALL = re.compile(r"\b(\w+)\s*\(")


def body_end(text, brace_at):
    depth = 0
    for m in BRACE.finditer(text, brace_at):
        depth += 1 if m.group() == "{" else -1
        if depth == 0:
            return m.start()
    return len(text)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    files = [(path, strip_comments(text)) for path, text in sources(root)]

    constants, local_constants, strings = {}, {}, {}
    for path, text in files:
        for name, value in CONSTANT.findall(text):
            constants.setdefault(name, set()).add(value)
            local_constants.setdefault(path, {})[name] = value
        for name, value in STRING_CONSTANT.findall(text):
            strings[name] = value

    def values(path, arg):
        """The numbers an argument stands for; None when it is not resolved."""
        arg = re.sub(r"^(?:bw::\w+::|int16_t\()", "", arg).rstrip(")") if arg else arg
        seen, todo, out = set(), [arg], set()
        while todo:
            a = todo.pop()
            if re.fullmatch(r"-?\d+", a):
                out.add(int(a))
                continue
            if a in seen or not re.fullmatch(r"k\w+", a):
                return None
            seen.add(a)
            local = local_constants.get(path, {}).get(a)
            todo.extend([local] if local is not None else sorted(constants.get(a, ())))
            if local is None and a not in constants:
                return None
        return out

    def text_of(path, arg):
        """The text a string argument stands for; None when it is not resolved."""
        if re.fullmatch(r'"[^"]*"', arg):
            return arg[1:-1]
        return strings.get(arg)

    # Every function body once: its name, its parameters' names and the
    # calls it makes.
    functions = []
    for path, text in files:
        if path in SINK_FILES:
            continue
        for m in FUNCTION.finditer(text):
            if m.group(1) in ("if", "for", "while", "switch", "return", "catch"):
                continue
            params = [p.strip().split()[-1].lstrip("*&") if p.strip() else ""
                      for p in m.group(2).split(",")]
            if params == [""]:
                continue
            body = text[m.end() - 1:body_end(text, m.end() - 1)]
            calls = [(c.group(1), c.end() - 1) for c in CALL.finditer(body)]
            functions.append((path, m.group(1), params, body, calls))

    callers = {}
    for f, (_, _, _, _, calls) in enumerate(functions):
        for callee, open_at in calls:
            callers.setdefault(callee, []).append((f, open_at))

    # Keyed messages: routine -> (section argument position or the section's
    # text, key argument position). Wrappers: a function handing parameter j
    # to a routine is that routine.
    keyed = {"show_keyed_message": (0, 1)}
    sinks = dict(SINKS)
    extra = dict(EXTRA_SINKS)
    todo = list(sinks) + list(keyed)
    while todo:
        callee = todo.pop()
        for f, open_at in callers.get(callee, ()):
            path, name, params, body, _ = functions[f]
            args = arguments(body, open_at)
            if callee in sinks and name not in sinks:
                kind, table, at = sinks[callee]
                if at < len(args) and args[at] in params:
                    sinks[name] = (kind, table, params.index(args[at]))
                    todo.append(name)
            if callee in keyed and name not in keyed:
                where, at = keyed[callee]
                if at < len(args) and args[at] in params:
                    section = where if isinstance(where, str) else text_of(path, args[where])
                    if section is not None:
                        keyed[name] = (section, params.index(args[at]))
                        todo.append(name)

    needed, resolved_constants = set(), set()
    for path, text in files:
        if path in SINK_FILES:
            continue
        for call in CALL.finditer(text):
            name = call.group(1)
            if name not in sinks and name not in extra and name not in keyed:
                continue
            before = text[max(0, call.start() - 24):call.start()]
            # Definitions and declarations are not calls.
            if re.search(r"(?:\b(?:int16_t|int32_t|void|bool|auto)\s+|::)$", before):
                continue
            for table_of in (sinks, extra):
                sink = table_of.get(name)
                if sink is None:
                    continue
                kind, table, at = sink
                args = arguments(text, call.end() - 1)
                if at >= len(args):
                    continue
                numbers = values(path, args[at])
                if numbers is None:
                    continue
                for word in re.findall(r"k\w+", args[at]):
                    resolved_constants.add(word)
                if kind == "alert":
                    needed.update("alert %d" % n for n in numbers)
                    continue
                if table is None:
                    if len(args) > 2 and args[2] not in ("nullptr", "NULL", "0"):
                        continue  # a text of its own
                    tables = values(path, args[0])
                    if tables is None:
                        continue
                else:
                    tables = {table}
                needed.update("message %d %d" % (t, n) for t in tables for n in numbers)
            if name in keyed:
                where, at = keyed[name]
                args = arguments(text, call.end() - 1)
                if at < len(args):
                    section = where if isinstance(where, str) else text_of(path, args[where])
                    key = text_of(path, args[at])
                    if section is not None and key is not None:
                        needed.add("key %s|%s" % (section, key))
        for table, index in STR_KEY.findall(text):
            needed.add("message %s %s" % (table, index))

    for path, text in files:
        for name, _ in CONSTANT.findall(text):
            if ALERT_NAME.match(name) and not NOT_ALERTS.match(name) and \
                    name not in resolved_constants:
                for n in values(path, name) or ():
                    needed.add("either %d" % n)

    for line in sorted(needed):
        print(line)


if __name__ == "__main__":
    main()
