#!/usr/bin/env python3
"""The portable korlfix for Linux players without the Debian package: a folder with the program,
the Qt it was built with and what that Qt needs beyond the player's system, as
tools/linux-bundle.txt lists it, and the .tar.xz of that folder.

Usage: linux_bundle.py stage KORLFIX FOLDER   makes FOLDER of the korlfix built here (the
                                              Debian package's, say) and this system's Qt,
                                              then checks it as "check" does
       linux_bundle.py check FOLDER           fails where a file of FOLDER needs a newer C
                                              library or C++ runtime than the floor, or a
                                              library that is neither in FOLDER nor left to
                                              the system, or one that ldd finds nowhere
       linux_bundle.py pack FOLDER TARBALL    the .tar.xz of FOLDER, dated at noon (UTC) of the
                                              release's date, owned by root, in the order of
                                              the names: the same bytes on every build
       linux_bundle.py release DEB OUT        both, of the program of the Debian package DEB:
                                              the tarball that cmake/release-names.txt names
                                              (portable_tarball), in OUT, and its folder
Where this system's own Qt needs more than the floor, stage and release end with status 77.
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

TREE = Path(__file__).resolve().parent.parent
LIST = TREE / "tools/linux-bundle.txt"
NAMES = TREE / "cmake/release-names.txt"
# The launcher a player copies the folder with; the players' README; the licence.
BESIDE = {
    "KORL Fix.desktop": TREE / "desktop/korlfix-here.desktop",
    "README.txt": TREE / "docs/README.linux.txt.in",
    "LICENSE": TREE / "LICENSE",
}
# Qt reads this beside the program once the application exists: its plugins and translations
# are the folder's, not those of a Qt the player's system may have.
QT_CONF = "[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n"


def fail(message):
    sys.exit(f"bundle: {message}")


def run(*command, env=None):
    done = subprocess.run(command, capture_output=True, text=True, env=env)
    if done.returncode != 0:
        fail(f"{' '.join(map(str, command))} failed: {done.stderr.strip()}")
    return done.stdout


def read_list():
    floors, system, plugins, translations = {}, set(), [], []
    for number, line in enumerate(LIST.read_text().splitlines(), 1):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        kind, values = words[0], words[1:]
        if kind == "floor" and len(values) == 2:
            floors[values[0]] = version_key(values[1])
        elif kind == "system":
            system.update(values)
        elif kind == "plugin":
            plugins.extend(values)
        elif kind == "translations":
            translations.extend(values)
        else:
            fail(f"{LIST}:{number}: not a line this script knows: {line}")
    return floors, system, plugins, translations


def version_key(text):
    return tuple(int(part) for part in text.split("."))


def is_elf(path):
    with open(path, "rb") as file:
        return file.read(4) == b"\x7fELF"


def dynamic(path):
    """The file's dynamic section: (its NEEDED libraries, its RPATH, its RUNPATH)."""
    text = run("readelf", "-d", "-W", path)
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+)\]", text)
    rpath = re.findall(r"\(RPATH\)\s+Library rpath: \[(.*)\]", text)
    runpath = re.findall(r"\(RUNPATH\)\s+Library runpath: \[(.*)\]", text)
    return needed, rpath, runpath


def resolved(path, env):
    """Where the dynamic loader finds each library the file needs, as ldd says: None where it
    finds it nowhere."""
    found = {}
    for line in run("ldd", path, env=env).splitlines():
        match = re.match(r"\s*(\S+) => (.+?)(?: \(0x[0-9a-f]+\))?$", line)
        if match:
            found[match.group(1)] = None if match.group(2) == "not found" else match.group(2)
    return found


def clean_environment(**extra):
    # No LD_LIBRARY_PATH or LD_PRELOAD of whoever builds: the loader's own search alone.
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C"}
    env.update(extra)
    return env


def qt_path(name):
    return Path(run("qtpaths6", "--query", name).strip())


def stage(korlfix, folder):
    floors, system, plugins, translations = read_list()
    # A system newer than the floor (Debian 13, say) builds a Qt no bundle can carry: the
    # release's bundle is made where the floor holds, Debian 12. Said in one line, status 77.
    qt_core = resolved(korlfix, clean_environment()).get("libQt6Core.so.6")
    if qt_core and over_floor(qt_core, floors):
        print(f"bundle: this system's Qt ({qt_core}) needs {over_floor(qt_core, floors)[0]}: "
              "the portable korlfix is made on a system within the floor, such as Debian 12",
              file=sys.stderr)
        sys.exit(77)
    if folder.exists():
        shutil.rmtree(folder)
    (folder / "lib").mkdir(parents=True)

    # The program, told to take its libraries from lib/ before any other folder, also before
    # LD_LIBRARY_PATH (DT_RPATH, which the loader reads first where there is no DT_RUNPATH).
    program = folder / "korlfix"
    shutil.copyfile(korlfix, program)
    run("patchelf", "--force-rpath", "--set-rpath", "$ORIGIN/lib", program)
    run("strip", "--strip-unneeded", program)

    # The plugins, then every library a carried file needs that the system does not provide:
    # taken from where the loader finds it on this system, under the name files ask for.
    plugin_folder = qt_path("QT_INSTALL_PLUGINS")
    carried = [korlfix]
    for plugin in plugins:
        target = folder / "plugins" / plugin
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(plugin_folder / plugin, target)
        carried.append(plugin_folder / plugin)
    libraries = {}
    while carried:
        source = carried.pop()
        needed, _, _ = dynamic(source)
        where = resolved(source, clean_environment())
        for name in needed:
            if name in system or name in libraries:
                continue
            if not where.get(name):
                fail(f"{source} needs {name}, which ldd finds nowhere on this system")
            libraries[name] = Path(where[name]).resolve()
            shutil.copyfile(libraries[name], folder / "lib" / name)
            carried.append(libraries[name])

    translation_folder = qt_path("QT_INSTALL_TRANSLATIONS")
    (folder / "translations").mkdir()
    for pattern in translations:
        for source in sorted(translation_folder.glob(pattern)):
            shutil.copyfile(source, folder / "translations" / source.name)

    # The licence of each carried file, as its Debian package states it.
    (folder / "licences").mkdir()
    packages = set()
    for source in [plugin_folder / plugin for plugin in plugins] + list(libraries.values()):
        packages.add(run("dpkg", "-S", str(source)).split(":", 1)[0])
    for package in sorted(packages):
        shutil.copyfile(f"/usr/share/doc/{package}/copyright",
                        folder / "licences" / f"{package}.copyright")

    (folder / "qt.conf").write_text(QT_CONF)
    for name, source in BESIDE.items():
        text = source.read_text().replace("@PROJECT_VERSION@", release_setting("KORLFIX_VERSION"))
        text = text.replace("@PORTABLE_TARBALL@", portable_tarball())
        text = text.replace("@PORTABLE_FOLDER@", portable_folder())
        (folder / name).write_text(text)

    # The same modes whatever the umask: programs and folders 0755, the rest 0644.
    for path in [folder, *folder.rglob("*")]:
        runnable = path.is_dir() or path == program or path.name == "KORL Fix.desktop"
        path.chmod(0o755 if runnable else 0o644)
    check(folder)


def over_floor(path, floors):
    """The symbol versions of the base system the file needs beyond the floor."""
    over = []
    for kind, version in re.findall(r"\s0x[0-9a-f]+ 0x[0-9a-f]+ \d+ (\w+?)_([0-9.]+)$",
                                    run("objdump", "-p", path), re.M):
        if kind in floors and version_key(version) > floors[kind]:
            over.append(f"{kind}_{version}, newer than the floor "
                        f"{kind}_{'.'.join(map(str, floors[kind]))}")
    return over


def check(folder):
    floors, system, _, _ = read_list()
    program = folder / "korlfix"
    problems = []
    _, rpath, runpath = dynamic(program)
    if rpath != ["$ORIGIN/lib"] or runpath:
        problems.append(f"korlfix has RPATH {rpath} and RUNPATH {runpath}, not RPATH $ORIGIN/lib")
    # The libraries and plugins are found as the program finds them: in lib/ first.
    env = clean_environment(LD_LIBRARY_PATH=str(folder / "lib"))
    for path in sorted(p for p in folder.rglob("*") if p.is_file() and is_elf(p)):
        name = path.relative_to(folder)
        needed, _, runpath = dynamic(path)
        if path != program and runpath:
            # A RUNPATH of its own would keep the program's RPATH from its libraries.
            problems.append(f"{name} has a RUNPATH")
        where = resolved(path, env if path != program else clean_environment())
        # Nothing missing, down to the system libraries' own; what the file itself needs and
        # the system does not provide, from the bundle.
        problems += [f"{name} needs {library}, which ldd finds nowhere"
                     for library, found in where.items() if found is None]
        for library in needed:
            found = where.get(library)
            if library not in system and found and not Path(found).resolve().is_relative_to(
                    folder.resolve()):
                problems.append(f"{name} takes {library} from {found}, outside the bundle")
        problems += [f"{name} needs {over}" for over in over_floor(path, floors)]
    if problems:
        fail("the bundle would not start everywhere it is meant to:\n  " + "\n  ".join(problems))


def release_setting(name):
    text = (TREE / "cmake/version.cmake").read_text()
    return re.search(rf"^set\({name} (\S+)\)$", text, re.M).group(1)


def portable_tarball():
    """The portable korlfix's name (cmake/release-names.txt), with the release's version at its
    *."""
    for line in NAMES.read_text().splitlines():
        name = re.fullmatch(r"portable_tarball='([^']*)'", line)
        if name:
            return name.group(1).replace("*", release_setting("KORLFIX_VERSION"))
    fail(f"{NAMES} names no portable_tarball")


def portable_folder():
    """The one folder the tarball holds: named as it is, without its .tar.* ending."""
    return portable_tarball().split(".tar.")[0]


def pack(folder, tarball):
    date = release_setting("KORLFIX_RELEASE_DATE")
    tarball = tarball.resolve()
    with open(tarball, "wb") as out:
        tar = subprocess.Popen(
            ["tar", "--create", "--sort=name", f"--mtime={date} 12:00:00Z", "--owner=0",
             "--group=0", "--numeric-owner", "--format=gnu", "-C", str(folder.parent),
             folder.name], stdout=subprocess.PIPE)
        # Blocks of a fixed size packed on every core: the same bytes on any number of
        # threads (xz's multi-threaded form depends on the block size alone); 3% more bytes
        # than one block on one thread, and a minute less to pack.
        xz = subprocess.run(["xz", "-9", "--threads=0", "--block-size=8MiB", "--quiet",
                             "--stdout"], stdin=tar.stdout, stdout=out)
        tar.stdout.close()
        if tar.wait() != 0 or xz.returncode != 0:
            fail(f"could not pack {folder} into {tarball}")
    tarball.chmod(0o644)


def release(deb, out):
    name = portable_folder()
    unpacked = out / f"{name}.deb-files"
    shutil.rmtree(unpacked, ignore_errors=True)
    run("dpkg-deb", "-x", deb, unpacked)
    stage(unpacked / "usr/bin/korlfix", out / name)
    shutil.rmtree(unpacked)
    pack(out / name, out / portable_tarball())


def main(argv):
    if len(argv) == 4 and argv[1] == "stage":
        stage(Path(argv[2]), Path(argv[3]).absolute())
    elif len(argv) == 3 and argv[1] == "check":
        check(Path(argv[2]).absolute())
    elif len(argv) == 4 and argv[1] == "pack":
        pack(Path(argv[2]).absolute(), Path(argv[3]))
    elif len(argv) == 4 and argv[1] == "release":
        release(Path(argv[2]), Path(argv[3]).absolute())
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
