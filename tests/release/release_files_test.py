#!/usr/bin/env python3
"""Holds what the release files say of the release to cmake/version.cmake, which this reads
on its own rather than taking the build's values, so that a version or date the build gets
wrong on its way into a file shows here.

Usage: release_files_test.py VERSION_CMAKE CHECK FILE...
  dates FILE...      the manual page's date, the metainfo's newest release and the dates of a
                     zip's entries are the release's date (and the first two its version)
  zip-order ZIP      the zip holds its entries in the order of their names, as they stand in
                     the archive
  changelog FILE     debian/changelog's newest entry is of the release's version, whatever
                     Debian revision (or epoch) it adds
  version-script CMAKE
                     `CMAKE -P VERSION_CMAKE`, which the scripts that name release files run,
                     prints the release's version and nothing else
"""

import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

# The zip's entries in the order of their names: the order the archive must hold them in.
ZIP_ENTRIES = ["KorlFix.exe", "LICENSE.txt", "README.txt"]


def fail(message):
    sys.exit(f"release files: {message}")


def release_of(version_cmake):
    text = open(version_cmake, encoding="utf-8").read()
    version = re.search(r"^set\(KORLFIX_VERSION ([0-9]+\.[0-9]+\.[0-9]+)\)$", text, re.M)
    date = re.search(r"^set\(KORLFIX_RELEASE_DATE ([0-9]{4}-[0-9]{2}-[0-9]{2})\)$", text, re.M)
    if not version or not date:
        fail(f"{version_cmake} does not set KORLFIX_VERSION and KORLFIX_RELEASE_DATE")
    return version.group(1), date.group(1)


def check_manual_page(path, version, date):
    heading = re.search(r'^\.TH KORLFIX 1 (\S+) "KORL Fix (\S+)"', open(path).read(), re.M)
    if not heading:
        fail(f"{path} has no .TH line naming KORL Fix")
    if heading.groups() != (date, version):
        fail(f"{path} is dated {heading.group(1)} for {heading.group(2)}, not {date} for {version}")


def check_metainfo(path, version, date):
    release = ElementTree.parse(path).getroot().find("releases/release")
    if release is None:
        fail(f"{path} names no release")
    said = (release.get("date"), release.get("version"))
    if said != (date, version):
        fail(f"{path}'s newest release is {said[1]} of {said[0]}, not {version} of {date}")


def check_zip_dates(path, date):
    for entry in zipfile.ZipFile(path).infolist():
        dated = "%04d-%02d-%02d" % entry.date_time[:3]
        if dated != date:
            fail(f"{path}: {entry.filename} is dated {dated}, not {date}")


def check_dates(version, date, files):
    for path in files:
        if path.endswith(".zip"):
            check_zip_dates(path, date)
        elif path.endswith(".metainfo.xml"):
            check_metainfo(path, version, date)
        elif path.endswith(".1"):
            check_manual_page(path, version, date)
        else:
            fail(f"no dates known in {path}")
        print(f"release files: {path} carries the release's date, {date}")


def check_zip_order(path):
    entries = zipfile.ZipFile(path).infolist()
    listed = [entry.filename for entry in entries]
    if listed != ZIP_ENTRIES:
        fail(f"{path} lists {listed}, not {ZIP_ENTRIES}")
    # The entries themselves, not only the list at the end, in that order.
    written = [entry.filename for entry in sorted(entries, key=lambda e: e.header_offset)]
    if written != ZIP_ENTRIES:
        fail(f"{path} holds its entries as {written}, not {ZIP_ENTRIES}")
    print(f"release files: {path} holds {', '.join(ZIP_ENTRIES)} in that order")


def check_changelog(path, version):
    heading = open(path, encoding="utf-8").readline()
    entry = re.match(r"korlfix \(([^)]+)\) ", heading)
    if not entry:
        fail(f"{path} does not begin with an entry of korlfix: {heading.strip()}")
    # [epoch:]upstream[-revision]: the upstream version is what Debian's adds to it.
    upstream = re.sub(r"-[^-]*$", "", entry.group(1).split(":", 1)[-1])
    if upstream != version:
        fail(f"{path}'s newest entry is of {entry.group(1)}, whose upstream version is not "
             f"the release's, {version}")
    print(f"release files: {path}'s newest entry, {entry.group(1)}, is of version {version}")


def check_version_script(cmake, version_cmake, version):
    printed = subprocess.run([cmake, "-P", version_cmake], capture_output=True, text=True,
                             check=True).stdout
    if printed != version + "\n":
        fail(f"{cmake} -P {version_cmake} printed {printed!r}, not the version {version}")
    print(f"release files: {version_cmake} run as a script prints {version}")


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__.strip())
    version, date = release_of(argv[1])
    check, files = argv[2], argv[3:]
    if check == "dates":
        check_dates(version, date, files)
    elif check == "zip-order" and len(files) == 1:
        check_zip_order(files[0])
    elif check == "changelog" and len(files) == 1:
        check_changelog(files[0], version)
    elif check == "version-script" and len(files) == 1:
        check_version_script(files[0], argv[1], version)
    else:
        sys.exit(__doc__.strip())


if __name__ == "__main__":
    main(sys.argv)
