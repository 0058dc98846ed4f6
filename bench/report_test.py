#!/usr/bin/env python3
"""The benchmark's arithmetic and its reading of strace, on measures made up to show each
rule: ratios pair by pair, quartiles, and every call on the slot file named and explained."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report  # noqa: E402


def written(text):
    handle = tempfile.NamedTemporaryFile("w", delete=False, suffix=".txt")
    handle.write(text)
    handle.close()
    return handle.name


def printed(test, measures, report_on):
    """What report_on(path) prints for a file of the given measures."""
    path = written(measures)
    test.addCleanup(os.remove, path)
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        report_on(path)
    return out.getvalue()


class StatisticsTest(unittest.TestCase):
    def test_quartiles(self):
        cases = [
            ([7.0], (7.0, 7.0, 7.0)),
            ([1, 2, 3, 4, 5], (2, 3, 4)),
            ([4, 1, 3, 2], (1.75, 2.5, 3.25)),  # unsorted input; between the closest ranks
        ]
        for values, expected in cases:
            with self.subTest(values=values):
                self.assertEqual(report.quartiles(values), expected)

    def test_ratios_are_taken_round_by_round(self):
        # Side medians would say 1.0 (both 10, 20, 30); the pairs say 2, 1, 0.5.
        a = {1: (10.0, None, 0), 2: (20.0, None, 0), 3: (30.0, None, 0)}
        b = {1: (5.0, None, 0), 2: (20.0, None, 0), 3: (60.0, None, 0), 4: (99.0, None, 0)}
        self.assertEqual(report.paired_ratios(a, b, 0), [2.0, 1.0, 0.5])
        self.assertEqual(report.paired_ratios(a, b, 1), [])  # no text measured: no pair

    def test_startup_table(self):
        path = written(
            "none 1 fast 10.0 12.0 2048\n"
            "none 1 slow 20.0 - 1024\n"
            "none 2 slow 40.0 - 1024\n"
            "none 2 fast 20.0 22.0 2048\n"
            "other 1 fast 99.0 99.0 2048\n"
        )
        self.addCleanup(os.remove, path)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            report.startup(path, "none", ["fast=Fast", "slow=Slow"])
        lines = out.getvalue().splitlines()
        self.assertEqual(lines[0], "| Fast | 15.0 (10.0–20.0) | 0.50 (0.50–0.50) | "
                                   "17.0 (12.0–22.0) | — | 2.0 |")
        self.assertEqual(lines[1], "| Slow | 30.0 (20.0–40.0) | — | — | — | 1.0 |")
        self.assertIn("Fast ÷ Slow, per pair: mapped 0.50", lines[3])

    def test_work_table_where_counted_and_where_not(self):
        cases = [
            ("counted",
             "w 1 k 10 12 1 3000000 500000\nw 1 b 10 12 1 2000000 400000\n"
             "w 2 b 10 12 1 2000000 500000\nw 2 k 10 12 1 4000000 - \n",
             "| K | 3.50 (3.00–4.00) | 1.750 (1.625–1.875) | 0.50 (0.50–0.50) | 1.250 (1.250–1.250) |\n"
             "| B | 2.00 (2.00–2.00) | — | 0.45 (0.40–0.50) | — |\n"),
            # Linux programs: no server counted, no columns for one.
            ("no server",
             "w 1 k 10 12 1 3000000 -\nw 1 b 10 12 1 2000000 -\n"
             "w 2 b 10 12 1 2000000 -\nw 2 k 10 12 1 4000000 -\n",
             "| K | 3.50 (3.00–4.00) | 1.750 (1.625–1.875) |\n"
             "| B | 2.00 (2.00–2.00) | — |\n"),
            # Callgrind's: to the first frame and the whole start, no server.
            ("callgrind",
             "w 1 k 10 12 1 3000000 - 3500000 callgrind\nw 1 b 10 12 1 2000000 - 2500000 callgrind\n"
             "w 2 b 10 12 1 2000000 - 2500000 callgrind\nw 2 k 10 12 1 3000000 - 3000000 callgrind\n",
             "| K | 3.00 (3.00–3.00) | 1.500 (1.500–1.500) | 3.25 (3.00–3.50) | 1.300 (1.250–1.350) |\n"
             "| B | 2.00 (2.00–2.00) | — | 2.50 (2.50–2.50) | — |\n"),
            # Lines of a probe that counts nothing, or of one before it counted at all.
            ("not counted", "w 1 k 10 12 1 - - - none\nw 1 b 10 12 1\n",
             "(no instruction counts: this machine or its kernel has no counter of them for us)\n"),
        ]
        for name, measures, expected in cases:
            with self.subTest(name):
                lines = printed(self, measures,
                                lambda path: report.work(path, "w", ["k=K", "b=B"]))
                if lines.startswith("Counted by "):
                    self.assertEqual(lines.splitlines()[0], "Counted by callgrind.")
                    lines = lines.split("\n\n", 1)[1]
                rows = lines.splitlines(keepends=True)[2:] if lines.startswith("|") else [lines]
                self.assertEqual("".join(rows), expected)

    def test_pooled_ratio_over_every_environment(self):
        cases = [
            ("mapped only",
             "a 1 k 10 - 1\na 1 b 10 - 1\nz 1 k 30 - 1\nz 1 b 10 - 1\nz 2 k 20 - 1\n",
             "ratio k/b: mapped 2.00 (IQR 1.50–2.50, 2 pairs)\n"),
            # The unpaired round z 2 counts for neither ratio, but its run for k's gap.
            ("with text", "a 1 k 10 12 1\na 1 b 10 12 1\nz 1 k 30 44 1\nz 1 b 10 11 1\n"
                          "z 2 k 20 25 1\n",
             "ratio k/b: mapped 2.00 (IQR 1.50–2.50, 2 pairs), text shown 2.50 (IQR 1.75–3.25, "
             "2 pairs); map to text, median: k 5.0 ms, b 1.5 ms\n"),
        ]
        for name, measures, expected in cases:
            with self.subTest(name):
                self.assertEqual(
                    printed(self, measures,
                            lambda path: report.pooled_ratio(path, "k", "b", "ratio k/b")),
                    expected)


class ClicksTest(unittest.TestCase):
    def test_run_by_run_against_the_floor_and_the_first_against_a_later(self):
        measures = ("k 1 Fix, first of the run 30\nk 1 Fix 10\nf 1 Fix, first of the run 20\n"
                    "f 1 Fix 10\nf 2 Fix, first of the run 20\nf 2 Fix 5\n"
                    "k 2 Fix, first of the run 10\nk 2 Fix 10\n")
        lines = printed(self, measures,
                        lambda path: report.clicks(path, "1", "1", "k=K", "f=F")).splitlines()
        self.assertEqual(lines[0], "| what is pressed, and the box it opens | K | F | ÷ F, per run |")
        # Fix, first: 30/20 and 10/20; Fix: 10/10 and 10/5.
        self.assertEqual(lines[2], "| Fix, first of the run | 20.0 (15.0–25.0) | 20.0 (20.0–20.0) | "
                                   "1.000 (0.750–1.250) |")
        self.assertEqual(lines[3], "| Fix | 10.0 (10.0–10.0) | 7.5 (6.2–8.8) | 1.500 (1.250–1.750) |")
        # K: 30/10 and 10/10; F: 20/10 and 20/5.
        self.assertEqual(lines[5], "The first click of a run ÷ the same click later in it, per run: "
                                   "K 2.000 (1.500–2.500), F 3.000 (2.500–3.500)")


class CallsTest(unittest.TestCase):
    TRACE = """\
4242  execve("./korl-repair-once", ["korl-repair-once", "fix", "slot0.sav"], 0x7ffd /* 9 vars */) = 0
4242  newfstatat(AT_FDCWD, "slot0.sav", {st_mode=S_IFREG|0644, st_size=16384, ...}, 0) = 0
4242  openat(AT_FDCWD, "slot0.sav", O_RDWR|O_NONBLOCK|O_NOCTTY|O_CLOEXEC) = 3</w/slot0.sav>
4242  newfstatat(3</w/slot0.sav>, "", {st_mode=S_IFREG|0644, st_size=16384, ...}, AT_EMPTY_PATH) = 0
4242  fcntl(3</w/slot0.sav>, F_SETLEASE, F_WRLCK) = 0
4242  fcntl(3</w/slot0.sav>, F_SETLEASE, F_UNLCK) = 0
4242  pread64(3</w/slot0.sav>, "\\1\\0\\0\\0", 4, 5000) = 4
4242  openat(AT_FDCWD, "/etc/ld.so.cache", O_RDONLY|O_CLOEXEC) = 4</etc/ld.so.cache>
4242  pwrite64(3</w/slot0.sav>, "\\2\\0", 2, 5004) = 2
4242  ioctl(3</w/slot0.sav>, FIONREAD, [0]) = 0
4242  close(3</w/slot0.sav>)          = 0
"""

    def test_each_call_named_and_explained(self):
        trace = written(self.TRACE)
        self.addCleanup(os.remove, trace)
        made = report.slot_calls(trace, "slot0.sav")
        self.assertEqual(
            [key for _, key, _ in made],
            ["newfstatat on the path", "openat", "newfstatat on the descriptor",
             "fcntl F_SETLEASE F_WRLCK", "fcntl F_SETLEASE F_UNLCK", "pread64", "pwrite64",
             "ioctl", "close"],
        )
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            report.calls([f"fix=slot0.sav={trace}=4=2"])
        text = out.getvalue()
        self.assertIn("| 9 | 4 / 4 | 2 / 2 |", text)  # count, bytes read and written
        unexplained = [line for line in text.splitlines() if "UNEXPLAINED" in line]
        self.assertEqual(len(unexplained), 1)
        self.assertTrue(unexplained[0].startswith("| `ioctl` |"))


if __name__ == "__main__":
    unittest.main()
