#!/usr/bin/env python3
"""The benchmark's figures from tools/bench.sh's measures: paired statistics and the calls on
the slot file. One place for the arithmetic, so that every table is made the same way.

  report.py startup FILE ENV NAME=LABEL...   rows of a start-up table, each program against
                                             the next one down, pair by pair, and the first
                                             against the last
  report.py work FILE ENV NAME=LABEL...      rows of a table of the instructions each program
                                             and its server (where counted) ran to its text
                                             shown, each against the next one down, pair by
                                             pair
  report.py ratio FILE A B LABEL             the pooled A/B ratios of time to mapped and to
                                             text shown, all ENVs, and each one's median time
                                             from mapped to text shown
  report.py spread FILE                      median, IQR and range of each kind of measure
  report.py clicks FILE DIGITS SCALE A=LABEL B=LABEL
                                             each kind of click measure of A and B, run by
                                             run, and A ÷ B per run; then each one's first
                                             click of a run ÷ its later same click
  report.py calls REPAIR=SLOT=TRACE=READ=WRITTEN...
                                             the calls each repair made on its slot file
                                             (with the fewest bytes it can read and write),
                                             and why each is made

A start-up FILE has lines
"ENV ROUND NAME MAPPED_MS TEXT_MS|- PEAK_KIB [WORK|- SERVER_WORK|- [WHOLE|- COUNTER]]": one line
per program and round, every program once in each round, so that two programs' lines of a round
are a pair. WORK and SERVER_WORK, where counted, are the instructions the program and its server
ran in user mode until the program's text was shown (callgrind: until its first frame was sent),
WHOLE the program's over its whole start, up to its waiting with nothing left to do; COUNTER
says what counted them: perf (the processor's counter) or callgrind.
"""
import re
import statistics
import sys
from collections import defaultdict


def quartiles(values):
    """Lower quartile, median and upper quartile, interpolated between the closest ranks."""
    ordered = sorted(values)
    if len(ordered) == 1:
        return ordered[0], ordered[0], ordered[0]
    lower, _, upper = statistics.quantiles(ordered, n=4, method="inclusive")
    return lower, statistics.median(ordered), upper


def read_startup(path):
    """{(env, program): {round: (mapped, text, kib, work, server work, whole work, counter)}},
    None where not measured"""
    runs = defaultdict(dict)
    with open(path) as lines:
        for line in lines:
            env, round_, name, mapped, text, kib, *counts = line.split()
            counts += ["-"] * (4 - len(counts))
            work, server, whole = (None if c == "-" else int(c) for c in counts[:3])
            runs[env, name][int(round_)] = (
                float(mapped),
                None if text == "-" else float(text),
                int(kib),
                work,
                server,
                whole,
                None if counts[3] in ("-", "none") else counts[3],
            )
    return runs


def paired_ratios(a, b, field):
    """Per-round ratios a/b of one figure, over the rounds both have it."""
    return [
        a[r][field] / b[r][field]
        for r in sorted(a.keys() & b.keys())
        if a[r][field] is not None and b[r][field] is not None
    ]


def side(runs, field, digits=1, scale=1):
    values = [run[field] / scale for run in runs.values() if run[field] is not None]
    if not values:
        return "—"
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}–{max(values):.{digits}f})"


def ratio_cell(ratios, digits=2):
    if not ratios:
        return "—"
    lower, median, upper = quartiles(ratios)
    return f"{median:.{digits}f} ({lower:.{digits}f}–{upper:.{digits}f})"


def startup(path, env, entries):
    runs = read_startup(path)
    programs = [entry.split("=", 1) for entry in entries]
    for i, (name, label) in enumerate(programs):
        mine = runs[env, name]
        below = runs[env, programs[i + 1][0]] if i + 1 < len(programs) else None
        cells = [label, side(mine, 0)]
        cells.append(ratio_cell(paired_ratios(mine, below, 0)) if below else "—")
        cells.append(side(mine, 1))
        cells.append(ratio_cell(paired_ratios(mine, below, 1)) if below else "—")
        kib = [run[2] for run in mine.values()]
        cells.append(f"{statistics.median(kib) / 1024:.1f}")
        print("| " + " | ".join(cells) + " |")
    top, bottom = runs[env, programs[0][0]], runs[env, programs[-1][0]]
    print()
    print(f"{programs[0][1]} ÷ {programs[-1][1]}, per pair: mapped "
          f"{ratio_cell(paired_ratios(top, bottom, 0))}, text shown "
          f"{ratio_cell(paired_ratios(top, bottom, 1))}")


def work(path, env, entries):
    runs = read_startup(path)
    programs = [entry.split("=", 1) for entry in entries]
    counted = [run for name, _ in programs for run in runs[env, name].values()]
    if not any(run[3] is not None for run in counted):
        print("(no instruction counts: this machine or its kernel has no counter of them for us)")
        return
    counters = sorted({run[6] for run in counted if run[6]})
    if counters:
        print(f"Counted by {' and '.join(counters)}.")
        print()
    # A Linux program's X server is not counted, nor a whole start by the processor's counter:
    # no columns for them.
    titles = {3: "its instructions to its text shown (millions)", 4: "the server's (millions)",
              5: "its whole start (millions)"}
    fields = [3] + [f for f in (4, 5) if any(run[f] is not None for run in counted)]
    print("| program |" + "".join(f" {titles[f]} | ÷ next row, per pair |" for f in fields))
    print("|---|" + "---:|---:|" * len(fields))
    for i, (name, label) in enumerate(programs):
        mine = runs[env, name]
        below = runs[env, programs[i + 1][0]] if i + 1 < len(programs) else None
        cells = [label]
        for field in fields:
            cells.append(side(mine, field, 2, 1e6))
            cells.append(ratio_cell(paired_ratios(mine, below, field), 3) if below else "—")
        print("| " + " | ".join(cells) + " |")


def pooled_ratio(path, a, b, label):
    runs = read_startup(path)
    envs = sorted(env for env, name in runs if name == a and (env, b) in runs)
    cells = []
    for field, what in ((0, "mapped"), (1, "text shown")):
        ratios = [r for env in envs for r in paired_ratios(runs[env, a], runs[env, b], field)]
        if ratios:
            lower, median, upper = quartiles(ratios)
            cells.append(f"{what} {median:.2f} (IQR {lower:.2f}–{upper:.2f}, "
                         f"{len(ratios)} pairs)")
    # How long each program's window stands mapped before its text shows, run by run: where
    # the two differ, "mapped" does not stand for the same work in both.
    gaps = []
    for name in (a, b):
        values = [run[1] - run[0] for env in envs for run in runs[env, name].values()
                  if run[1] is not None]
        if values:
            gaps.append(f"{name} {statistics.median(values):.1f} ms")
    line = f"{label}: " + ", ".join(cells)
    if gaps:
        line += "; map to text, median: " + ", ".join(gaps)
    print(line)


def spread(path):
    measures = defaultdict(list)
    with open(path) as lines:
        for line in lines:
            what, ms = line.rsplit(maxsplit=1)
            measures[what].append(float(ms))
    for what, values in measures.items():
        lower, median, upper = quartiles(values)
        print(
            f"| {what} | {median:.1f} | {lower:.1f}–{upper:.1f} | "
            f"{min(values):.1f}–{max(values):.1f} | {len(values)} |"
        )


def read_clicks(path):
    """{(program, what): {run: value}} from lines "PROGRAM RUN WHAT... VALUE"."""
    runs = defaultdict(dict)
    with open(path) as lines:
        for line in lines:
            program, run, rest = line.split(maxsplit=2)
            what, value = rest.rsplit(maxsplit=1)
            runs[program, what][int(run)] = float(value)
    return runs


FIRST = ", first of the run"


def clicks(path, digits, scale, a_entry, b_entry):
    runs = read_clicks(path)
    digits, scale = int(digits), float(scale)
    (a, a_label), (b, b_label) = (entry.split("=", 1) for entry in (a_entry, b_entry))
    whats = list(dict.fromkeys(what for program, what in runs if program == a))

    def cell(values):
        if not values:
            return "—"
        lower, median, upper = quartiles([v / scale for v in values])
        return f"{median:.{digits}f} ({lower:.{digits}f}–{upper:.{digits}f})"

    print(f"| what is pressed, and the box it opens | {a_label} | {b_label} | ÷ {b_label}, per run |")
    print("|---|---:|---:|---:|")
    for what in whats:
        mine, floor = runs[a, what], runs[b, what]
        ratios = [mine[r] / floor[r] for r in sorted(mine.keys() & floor.keys())]
        print(f"| {what} | {cell(mine.values())} | {cell(floor.values())} | "
              f"{ratio_cell(ratios, 3)} |")
    cells = []
    for program, label in ((a, a_label), (b, b_label)):
        for what in whats:
            if not what.endswith(FIRST):
                continue
            first, later = runs[program, what], runs[program, what[: -len(FIRST)]]
            ratios = [first[r] / later[r] for r in sorted(first.keys() & later.keys())]
            cells.append(f"{label} {ratio_cell(ratios, 3)}")
    print()
    print("The first click of a run ÷ the same click later in it, per run: " + ", ".join(cells))


# Why each call on the slot file is made, by the call as strace names it (fcntl with its
# command). A call missing here is printed as unexplained, to be looked at.
WHY = {
    "newfstatat on the path": "the existence test; the check that the path names a regular "
    "file before it is opened (a FIFO or a device is never opened); and, just before the "
    "writes, that the name still leads to the file opened (not replaced, not deleted)",
    "stat on the path": "as newfstatat on the path",
    "statx on the path": "as newfstatat on the path",
    "openat": "the open, read and write, with O_NONBLOCK so that a FIFO swapped in cannot hang it",
    "newfstatat on the descriptor": "at the open: what was opened is a regular file, its "
    "length, identity and times; just before the writes: still linked, as long, and whether "
    "its times moved (which, as a lease let go or none had, has the fields read again)",
    "fstat": "as newfstatat on the descriptor",
    "statx on the descriptor": "as newfstatat on the descriptor",
    "flock": "the exclusive lock: no second copy of the program, nor anything else that "
    "locks, works on the file at the same time",
    "fcntl F_SETSIG": "the signal of a lease break, which lets go of the file at once",
    "fcntl F_SETLEASE F_WRLCK": "the write lease, held until the close: refused while any other "
    "descriptor anywhere has the file open, broken when anyone opens or truncates it",
    "fcntl F_SETLEASE F_UNLCK": "a lease let go when it was claimed",
    "fcntl F_GETLEASE": "just before the writes, the first of the checks: the lease is still ours, nobody opened the file (one let go meanwhile is asked for again, which is granted only once nobody else has the file open)",
    "pread64": "one read of each field the repair looks at",
    "pwrite64": "one write of each field the repair changes; where it changes more than one, each first written with the value it holds, which claims the room on a copy-on-write disk before anything changes",
    "fsync": "the changes on the disk before the repair says it is done",
    "close": "the end of the stream, which also drops the lock and the lease",
}

CALL = re.compile(r"^(?:\d+ +)?(\w+)\((.*)\) += (-?\d+|\?)")


def call_key(name, arguments):
    first = arguments.split(",", 1)[0]
    if name in ("newfstatat", "statx", "stat", "lstat"):
        on_fd = re.match(r"\d+<", first) is not None
        return f"{name} on the {'descriptor' if on_fd else 'path'}"
    if name == "fcntl":
        parts = [part.strip() for part in arguments.split(",")]
        if len(parts) > 1 and parts[1] == "F_SETLEASE":
            return f"fcntl F_SETLEASE {parts[2] if len(parts) > 2 else ''}".strip()
        return f"fcntl {parts[1]}" if len(parts) > 1 else "fcntl"
    return name


def slot_calls(trace, slot):
    """The calls of a trace that name the slot file, as (key, result)."""
    calls = []
    with open(trace) as lines:
        for line in lines:
            if slot not in line:
                continue
            match = CALL.match(line)
            if not match or match.group(1) == "execve":
                continue
            name, arguments, result = match.groups()
            calls.append((name, call_key(name, arguments), result))
    return calls


def calls(entries):
    traced = []
    for entry in entries:
        repair, slot, trace, min_read, min_written = entry.split("=")
        traced.append((repair, slot_calls(trace, slot), int(min_read), int(min_written)))

    print("| repair | calls on the slot file, in order | count | bytes read / minimum | "
          "bytes written / minimum |")
    print("|---|---|---:|---:|---:|")
    for repair, made, min_read, min_written in traced:
        read = sum(int(r) for n, _, r in made if n.startswith("pread") or n == "read")
        written = sum(int(r) for n, _, r in made if n.startswith("pwrite") or n == "write")
        names = " ".join(name for name, _, _ in made)
        print(f"| {repair} | {names} | {len(made)} | {read} / {min_read} | "
              f"{written} / {min_written} |")

    print()
    repairs = [repair for repair, _, _, _ in traced]
    print("| call | " + " | ".join(repairs) + " | why |")
    print("|---|" + "---:|" * len(repairs) + "---|")
    keys = []
    for _, made, _, _ in traced:
        for _, key, _ in made:
            if key not in keys:
                keys.append(key)
    for key in keys:
        counts = [sum(1 for _, k, _ in made if k == key) for _, made, _, _ in traced]
        why = WHY.get(key, "UNEXPLAINED: add it to WHY in bench/report.py")
        print(f"| `{key}` | " + " | ".join(str(c) for c in counts) + f" | {why} |")


def main(argv):
    command, arguments = argv[1], argv[2:]
    if command == "startup":
        startup(arguments[0], arguments[1], arguments[2:])
    elif command == "work":
        work(arguments[0], arguments[1], arguments[2:])
    elif command == "ratio":
        pooled_ratio(*arguments)
    elif command == "spread":
        spread(arguments[0])
    elif command == "clicks":
        clicks(*arguments)
    elif command == "calls":
        calls(arguments)
    else:
        sys.exit(f"report.py: unknown command {command}")


if __name__ == "__main__":
    main(sys.argv)
