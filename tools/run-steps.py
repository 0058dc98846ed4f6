#!/usr/bin/env python3
"""Runs the steps of tools/steps.txt: the chosen ones and those they need, each as soon as the
steps before it have passed, side by side where nothing they hold or build meets. Each step's
output goes to build/test-logs/STEP.log; a line says when a step starts and how it ended, and
at the end a line a step: passed, skipped (and why) or failed, with its time, and the end of
each failed step's log. After a failure no step starts, those running are stopped, and the
last line says how to go on.

Usage: tools/run-steps.py [STEP...]       (every step, or those and the steps they need)
       tools/run-steps.py --from STEP     (that step and every one after it in the table)
       tools/run-steps.py --list          (the steps' names, in the table's order)
       tools/run-steps.py --markdown      (the table as docs/testing.md shows it)
       tools/run-steps.py --check DOC     (fails unless DOC shows that table)
The test command (tools/test.sh) installs what the steps need first and runs this."""

import glob
import os
import re
import signal
import string
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = os.path.join(TOP, "tools", "steps.txt")
NAMES = os.path.join(TOP, "cmake", "release-names.txt")
COLUMNS = ["step", "needs", "after", "holds", "cores", "secs", "wants", "makes", "command"]
SKIPPED = 77  # a step that cannot run here, and says why in its last line
WIDE_AT_ONCE = 2  # steps that build with every core, at the same time


def release_names():
    """The release files' names by NAME, each with a * for its version, for the table's $NAME."""
    with open(NAMES, encoding="utf-8") as lines:
        return dict(re.fullmatch(r"([a-z_]+)='([^']*)'", line).groups()
                    for line in map(str.rstrip, lines) if line and not line.startswith("#"))


def read_table():
    names = release_names()
    steps = {}
    with open(TABLE, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split(None, len(COLUMNS) - 1)
            if len(fields) != len(COLUMNS):
                sys.exit(f"test: {TABLE}:{number}: {len(COLUMNS)} columns, not {len(fields)}")
            step = dict(zip(COLUMNS, fields))
            for key in ("needs", "after", "holds", "wants"):
                step[key] = [] if step[key] == "-" else step[key].split(",")
            step["secs"] = int(step["secs"])
            step["command"] = step["command"].strip()
            step["makes"] = string.Template(step["makes"]).substitute(names)
            steps[step["step"]] = step
    for step in steps.values():
        for other in step["needs"] + step["after"]:
            if other not in steps:
                sys.exit(f"test: {TABLE}: {step['step']} names no step {other}")
        if step["cores"] not in ("all", "1"):
            sys.exit(f"test: {TABLE}: {step['step']}: cores is all or 1")
    return steps


def markdown(steps):
    lines = ["| step | needs | after | holds | cores | wants | makes | runs |",
             "|---|---|---|---|---|---|---|---|"]
    for step in steps.values():
        cells = [step["step"]] + [", ".join(step[key]) for key in ("needs", "after", "holds")]
        cells += [step["cores"], ", ".join(step["wants"]), step["makes"], step["command"]]
        lines.append("| " + " | ".join(f"`{cell}`" if cell and cell != "-" else "" for cell in cells) + " |")
    return "\n".join(lines)


def choose(steps, arguments):
    """The steps to run, in the table's order, and a line for each need taken as made."""
    names = list(steps)
    taken = []
    if arguments[:1] == ["--from"]:
        if len(arguments) != 2 or arguments[1] not in steps:
            sys.exit(f"test: --from takes one step (steps: {' '.join(names)})")
        chosen = set(names[names.index(arguments[1]):])
        made_earlier = True
    else:
        for name in arguments:
            if name not in steps:
                sys.exit(f"test: no step {name} (steps: {' '.join(names)})")
        chosen = set(arguments or names)
        made_earlier = False
    # What a chosen step needs runs too; after --from, a step before it whose file is there is
    # taken as the earlier run made it.
    wanted = list(chosen)
    while wanted:
        for need in steps[wanted.pop()]["needs"]:
            if need in chosen:
                continue
            makes = steps[need]["makes"]
            if made_earlier and makes != "-" and glob.glob(os.path.join(TOP, makes)):
                if need not in taken:
                    taken.append(need)
                continue
            chosen.add(need)
            wanted.append(need)
    return [name for name in names if name in chosen], taken


def chain_times(steps, chosen):
    """Each step's time with the longest chain of chosen steps that wait for it."""
    after_it = {name: [] for name in chosen}
    for name in chosen:
        for before in steps[name]["needs"] + steps[name]["after"]:
            if before in after_it:
                after_it[before].append(name)
    times = {}

    def chain(name):
        if name not in times:
            times[name] = steps[name]["secs"] + max((chain(n) for n in after_it[name]), default=0)
        return times[name]

    for name in chosen:
        chain(name)
    return times


def last_line(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as log:
            lines = [line.rstrip() for line in log if line.strip()]
    except OSError:
        return ""
    return lines[-1] if lines else ""


def tail(path, count=40):
    with open(path, encoding="utf-8", errors="replace") as log:
        return log.readlines()[-count:]


def main(arguments):
    steps = read_table()
    if arguments == ["--list"]:
        print(" ".join(steps))
        return 0
    if arguments == ["--markdown"]:
        print(markdown(steps))
        return 0
    if arguments[:1] == ["--check"] and len(arguments) == 2:
        with open(arguments[1], encoding="utf-8") as doc:
            text = doc.read()
        shown = text.partition("<!-- steps -->\n")[2].partition("\n<!-- end of steps -->")[0]
        if shown != markdown(steps):
            print(f"test: {arguments[1]} does not show the table of {TABLE} as it is; it should be:\n"
                  f"{markdown(steps)}", file=sys.stderr)
            return 1
        print(f"test: {arguments[1]} shows the {len(steps)} steps of the table")
        return 0
    chosen, taken = choose(steps, arguments)
    for name in taken:
        print(f"test: {name} is not run: its {steps[name]['makes']} from an earlier run is taken")
    logs = os.path.join(TOP, "build", "test-logs")
    os.makedirs(logs, exist_ok=True)
    times = chain_times(steps, chosen)
    waiting = sorted(chosen, key=lambda name: -times[name])
    running = {}  # name: (process, start, log)
    ended = {}  # name: (outcome, seconds, why)
    stopping = None
    began = time.monotonic()

    def stop_all(why):
        for process, _, _ in running.values():
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for _ in range(300):
            if all(process.poll() is not None for process, _, _ in running.values()):
                break
            time.sleep(0.1)
        for name, (process, start, log) in running.items():
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            ended[name] = ("stopped", time.monotonic() - start, why)
        running.clear()

    def interrupted(number, _frame):
        raise KeyboardInterrupt(number)

    signal.signal(signal.SIGTERM, interrupted)
    signal.signal(signal.SIGHUP, interrupted)
    try:
        while waiting or running:
            if stopping is None:
                for name in list(waiting):
                    step = steps[name]
                    before = [n for n in step["needs"] + step["after"] if n in chosen]
                    if any(n not in ended for n in before):
                        continue
                    if any(r for r in running if set(steps[r]["holds"]) & set(step["holds"])):
                        continue
                    if step["cores"] == "all" and \
                            sum(steps[r]["cores"] == "all" for r in running) >= WIDE_AT_ONCE:
                        continue
                    waiting.remove(name)
                    log = os.path.join(logs, f"{name}.log")
                    print(f"test: {name} started ({step['command']}, its output in build/test-logs/{name}.log)",
                          flush=True)
                    with open(log, "w", encoding="utf-8") as out:
                        process = subprocess.Popen(["bash", "-c", step["command"]], cwd=TOP, stdin=subprocess.DEVNULL,
                                                   stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
                    running[name] = (process, time.monotonic(), log)
            if not running:
                if waiting:  # only after a failure, or steps waiting on one that failed
                    for name in waiting:
                        ended[name] = ("not run", 0, f"after {stopping} failed")
                    waiting.clear()
                break
            time.sleep(0.2)
            for name, (process, start, log) in list(running.items()):
                status = process.poll()
                if status is None:
                    continue
                del running[name]
                seconds = time.monotonic() - start
                if status == 0:
                    ended[name] = ("passed", seconds, "")
                elif status == SKIPPED:
                    ended[name] = ("skipped", seconds, last_line(log))
                else:
                    ended[name] = ("failed", seconds, f"status {status}, build/test-logs/{name}.log")
                    if stopping is None:
                        stopping = name
                print(f"test: {name} {ended[name][0]} ({seconds:.0f} s)", flush=True)
                # Each test a preset's step skipped (tools/skipped-tests.py), one line each.
                with open(log, encoding="utf-8", errors="replace") as lines:
                    sys.stdout.writelines(line for line in lines if line.startswith("  skipped: "))
            if stopping is not None and running:
                stop_all(f"after {stopping} failed")
    except KeyboardInterrupt:
        stop_all("interrupted")
        stopping = stopping or "interrupted"
        for name in waiting:
            ended[name] = ("not run", 0, "interrupted")

    # The failed steps' ends, then a line a step.
    for name in chosen:
        if ended[name][0] == "failed":
            print(f"\n== the end of {name}'s log (build/test-logs/{name}.log):")
            sys.stdout.writelines(tail(os.path.join(logs, f"{name}.log")))
    cores = len(os.sched_getaffinity(0))  # as nproc counts them: those this process may run on
    print(f"\n== the test command's steps ({time.monotonic() - began:.0f} s on {cores} cores):")
    for name in chosen:
        outcome, seconds, why = ended[name]
        said = last_line(os.path.join(logs, f"{name}.log")) if outcome == "passed" else why
        print(f"{outcome:>8}  {name:<13}{seconds:6.0f} s  {said}")
    counts = {}
    for outcome, _, _ in ended.values():
        counts[outcome] = counts.get(outcome, 0) + 1
    # "N passed, N failed" first, as test runners close, whatever else is counted.
    print("test: " + ", ".join(f"{counts.get(o, 0)} {o}" for o in ("passed", "failed", "skipped", "stopped", "not run")
                               if o in ("passed", "failed") or o in counts))
    if stopping is not None:
        failed = next(name for name in chosen if ended[name][0] != "passed" and ended[name][0] != "skipped")
        what = "the command was interrupted" if stopping == "interrupted" else f"the step {stopping} failed"
        print(f"test: {what}; after a fix, go on from it with: bash tools/test.sh --from {failed}",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
