#!/usr/bin/env python3
"""Writes a zip that is the same bytes on every build of the same files, so that anyone can
rebuild the Windows release and compare: the entries in the order of their names, each dated
with the release's date and time and with fixed permissions, and nothing of the machine that
made it (no owner, no time of the build, no file system's modes).

Usage: release_zip.py OUTPUT "YYYY-MM-DD HH:MM:SS" NAME=FILE...
"""

import datetime
import os
import sys
import zipfile

UNIX = 3  # the "made by" system whose permissions unzip reads
REGULAR_FILE = 0o100000


def write_zip(output, when, entries):
    date_time = datetime.datetime.fromisoformat(when).timetuple()[:6]
    partial = output + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for name, path in sorted(entries):
            info = zipfile.ZipInfo(name, date_time)
            info.create_system = UNIX
            mode = 0o755 if name.endswith(".exe") else 0o644
            info.external_attr = (REGULAR_FILE | mode) << 16
            with open(path, "rb") as source:
                archive.writestr(info, source.read(), zipfile.ZIP_DEFLATED, 9)
    os.replace(partial, output)


def main(argv):
    if len(argv) < 4 or not all("=" in entry for entry in argv[3:]):
        sys.exit(__doc__.strip().splitlines()[-1])
    write_zip(argv[1], argv[2], [entry.split("=", 1) for entry in argv[3:]])


if __name__ == "__main__":
    main(sys.argv)
