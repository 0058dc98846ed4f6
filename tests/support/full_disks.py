#!/usr/bin/env python3
"""Small file systems, filled to the last few pages, for the tests of the repairs on a full disk.

full_disks.py run FOLDER KIND... -- COMMAND...
    As root: makes a file system of each KIND (btrfs, ext4 and xfs in image files under FOLDER,
    each mounted from a loop device; tmpfs), runs COMMAND with KORLFIX_FULL_DISKS naming them
    ("btrfs=PATH ext4=PATH ..."), and unmounts, detaches and removes all of it again, however
    COMMAND ends. Ends with COMMAND's status, or with 77 (skipped), saying why, where no loop
    file system can be had (not root, no /dev/loop-control, no mkfs, a mount refused).
full_disks.py fill DISK SAVE PAGES [shared]
    Empties the file system mounted at DISK, copies SAVE onto it as slot0.sav (shared: and clones
    it as backup.sav, which shares its extents, as cp copies on btrfs and XFS), and fills it so
    that PAGES pages of 4 KiB stay free.
"""
import ctypes
import errno
import fcntl
import os
import shutil
import signal
import subprocess
import sys

PAGE = 4096
GAP_PAGES = 16  # the most a test leaves free: 64 KiB
SKIPPED = 77
FICLONE = 0x40049409  # linux/fs.h: _IOW(0x94, 9, int)

# Image sizes: about the least each mkfs accepts; the images are sparse.
IMAGES = {
    "btrfs": (256, ["mkfs.btrfs", "-q", "-f"]),
    "ext4": (32, ["mkfs.ext4", "-q", "-F", "-b", "4096", "-m", "0"]),  # none kept back for root
    "xfs": (300, ["mkfs.xfs", "-q", "-f"]),
}
TMPFS_SIZE = "1m"

libc = ctypes.CDLL(None, use_errno=True)


def syncfs(path):
    """Commits the file system's transaction, so that what it holds freed is free."""
    fd = os.open(path, os.O_RDONLY)
    try:
        if libc.syncfs(fd) != 0:
            raise OSError(ctypes.get_errno(), "syncfs", path)
    finally:
        os.close(fd)


def empty(disk):
    for name in os.listdir(disk):
        path = os.path.join(disk, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.unlink(path)
    syncfs(disk)


def allocate(fd, offset, length):
    try:
        os.posix_fallocate(fd, offset, length)
        return True
    except OSError as error:
        if error.errno != errno.ENOSPC:
            raise
        return False


def fill(disk, save, pages, shared):
    if not 0 <= pages <= GAP_PAGES:
        raise SystemExit(f"full_disks: from 0 to {GAP_PAGES} pages can be left free, not {pages}")
    if not os.path.ismount(disk):  # never fill the disk the tests run on
        raise SystemExit(f"full_disks: {disk} is not a file system of its own")
    empty(disk)
    with open(save, "rb") as source:
        data = source.read()
    fd = os.open(os.path.join(disk, "slot0.sav"), os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o644)
    try:
        os.write(fd, data)
        os.fsync(fd)
        if shared:
            copy = os.open(os.path.join(disk, "backup.sav"), os.O_WRONLY | os.O_CREAT | os.O_EXCL)
            try:
                fcntl.ioctl(copy, FICLONE, fd)
            finally:
                os.close(copy)
    finally:
        os.close(fd)
    # The pages to give back later, each its own allocation: on btrfs an extent is freed only
    # whole.
    gap = os.open(os.path.join(disk, "gap"), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    filler = os.open(os.path.join(disk, "filler"), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    try:
        for page in range(GAP_PAGES):
            if not allocate(gap, page * PAGE, PAGE):
                raise SystemExit(f"full_disks: {disk} has no room for the pages to leave free")
        # Everything else: what the system says is free at once, then the rest in ever smaller
        # pieces (a refused allocation costs btrfs a flush); again once the system has given
        # back what it held for a while (btrfs, XFS), until nothing more fits.
        end = 0
        while True:
            start = end
            status = os.statvfs(disk)
            free = status.f_bavail * status.f_frsize // PAGE * PAGE
            size = 1 << free.bit_length()
            if free and allocate(filler, end, free):
                end += free
                size = GAP_PAGES * PAGE
            while size >= PAGE:
                if allocate(filler, end, size):
                    end += size
                else:
                    size //= 2
            syncfs(disk)
            if end == start:
                break
        os.ftruncate(gap, (GAP_PAGES - pages) * PAGE)
    finally:
        os.close(filler)
        os.close(gap)
    syncfs(disk)


def run_quiet(command):
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


def mounts_under(folder):
    """The mount points under folder, deepest first."""
    with open("/proc/self/mounts") as mounts:
        points = [line.split()[1].replace("\\040", " ") for line in mounts]
    inside = [p for p in points if p == folder or p.startswith(folder + os.sep)]
    return sorted(set(inside), key=len, reverse=True)


def take_down(folder):
    """Unmounts, detaches and removes everything under folder, a stopped run's too."""
    for point in mounts_under(folder):
        if run_quiet(["umount", point]).returncode != 0:
            run_quiet(["umount", "-l", point])
    if os.path.isdir(folder):
        for name in os.listdir(folder):
            if name.endswith(".img"):  # a loop device left attached to it (autoclear failed)
                attached = subprocess.run(
                    ["losetup", "-n", "-O", "NAME", "-j", os.path.join(folder, name)],
                    capture_output=True, text=True)
                for device in attached.stdout.split():
                    run_quiet(["losetup", "-d", device])
        shutil.rmtree(folder, ignore_errors=True)


def skip(why):
    print(f"full_disks: skipped: {why}", flush=True)
    sys.exit(SKIPPED)


def bring_up(folder, kinds):
    """Makes and mounts the file systems; returns KORLFIX_FULL_DISKS."""
    for kind in kinds:
        if kind != "tmpfs" and kind not in IMAGES:
            raise SystemExit(f"full_disks: no file system {kind}")
    if os.geteuid() != 0:
        # Not a tmpfs in a user's own mount namespace either: Wine's server, which opens the
        # files of the programs under Wine, would not see it there.
        skip("mounting a loop file system needs root" if any(kind in IMAGES for kind in kinds)
             else "mounting a tmpfs needs root")
    if any(kind in IMAGES for kind in kinds) and not os.path.exists("/dev/loop-control"):
        skip("no loop device can be had here (/dev/loop-control is missing)")
    # The mkfs tools are in sbin, which a root shell's PATH may leave out (su without -).
    os.environ["PATH"] += os.pathsep + os.pathsep.join(["/usr/sbin", "/sbin"])
    for kind in kinds:
        mkfs = IMAGES.get(kind, (0, ["mount"]))[1]
        if shutil.which(mkfs[0]) is None:
            skip(f"{mkfs[0]} is missing (tools/install-deps.sh build installs it)")
    os.makedirs(folder)
    named = []
    for name in kinds:
        point = os.path.join(folder, name)
        os.mkdir(point)
        if name == "tmpfs":
            mounted = run_quiet(["mount", "-t", "tmpfs", "-o", "size=" + TMPFS_SIZE, "tmpfs",
                                 point])
            if mounted.returncode != 0:
                skip(f"cannot mount a tmpfs: {mounted.stderr.strip()}")
            named.append(f"tmpfs={point}")
            continue
        megabytes, mkfs = IMAGES[name]
        image = os.path.join(folder, name + ".img")
        with open(image, "wb") as made:
            made.truncate(megabytes << 20)
        made = run_quiet(mkfs + [image])
        if made.returncode != 0:
            raise SystemExit(f"full_disks: {mkfs[0]} failed: {made.stderr.strip()}")
        # -o loop attaches a free loop device that the unmount detaches again.
        mounted = run_quiet(["mount", "-o", "loop", "-t", name, image, point])
        if mounted.returncode != 0:
            skip(f"cannot mount a loop file system: {mounted.stderr.strip()}")
        named.append(f"{name}={point}")
    return " ".join(named)


def run(folder, kinds, command):
    folder = os.path.abspath(folder)
    # A stop by CTest's timeout or the user's Ctrl-C still takes everything down.
    for stop in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(stop, lambda number, _: sys.exit(128 + number))
    take_down(folder)  # what a run killed outright left behind
    tests = None
    try:
        disks = bring_up(folder, kinds)
        # In a process group of its own, so that the programs it starts (Wine's) end with it.
        tests = subprocess.Popen(command, env=dict(os.environ, KORLFIX_FULL_DISKS=disks),
                                 start_new_session=True)
        return tests.wait()
    finally:
        if tests is not None and tests.poll() is None:
            end(tests)
        take_down(folder)


def end(tests):
    """Ends the tests stopped with this script, and what they started, before the unmount."""
    for stop in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(tests.pid, stop)
        except ProcessLookupError:
            return
        try:
            tests.wait(timeout=10)
            return
        except subprocess.TimeoutExpired:
            pass


def main(arguments):
    if len(arguments) >= 4 and arguments[0] == "run" and "--" in arguments[3:]:
        end = arguments.index("--", 2)
        return run(arguments[1], arguments[2:end], arguments[end + 1:])
    if len(arguments) in (4, 5) and arguments[0] == "fill" and arguments[4:] in ([], ["shared"]):
        fill(arguments[1], arguments[2], int(arguments[3]), arguments[4:] == ["shared"])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
