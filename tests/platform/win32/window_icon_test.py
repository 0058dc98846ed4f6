"""KorlFix.exe under Wine hands its own icon to X: the window's _NET_WM_ICON holds the
program's image at the sizes Wine gives it, pixel for pixel as the PNGs the icon resource is
made of, not Wine's generic program icon.

Wine's windows are X windows of their own only without the virtual desktop of the tests'
prefix, so this runs the program in a prefix of its own, with a server of its own that it
ends at the end. Every Wine command runs through WINE_ENV (cmake/wine-env.sh), as the project's
other Wine starts do.
Usage: window_icon_test.py WINE_ENV PROGRAM PREFIX PNG...   (the PNGs named .../<N>x<N>/apps/...)
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import zlib

GIVE_UP = 60  # seconds; the first start also makes the prefix


def png_argb(path):
    """(width, height, [0xAARRGGBB, ...]) of an 8-bit RGBA PNG, as rsvg-convert writes it."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 6, 0), f"{path}: not 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride = zlib.decompress(idat), width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up, corner = previous[x], previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    pixels = [r[x + 3] << 24 | r[x] << 16 | r[x + 1] << 8 | r[x + 2]
              for r in rows for x in range(0, stride, 4)]
    return width, height, pixels


def icons_of(window):
    """{size: pixels} of the window's _NET_WM_ICON, empty while it has none."""
    out = subprocess.run(["xprop", "-id", window, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"],
                         capture_output=True, text=True).stdout
    values = [int(v) for v in re.findall(r"\d+", out.partition("=")[2])]
    icons = {}
    while len(values) >= 2:
        width, height = values[0], values[1]
        icons[width] = values[2:2 + width * height]
        values = values[2 + width * height:]
    return icons


def same_image(shown, drawn):
    """Equal but for rounding; the colour of a fully transparent pixel does not count."""
    if len(shown) != len(drawn):
        return False
    for a, b in zip(shown, drawn):
        if (a >> 24) == 0 and (b >> 24) == 0:
            continue
        if any(abs((a >> s & 255) - (b >> s & 255)) > 2 for s in (0, 8, 16, 24)):
            return False
    return True


def window_titled(title):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    found = re.search(r"^\s*(0x[0-9a-f]+) \"" + re.escape(title) + '"', tree, re.MULTILINE)
    return found.group(1) if found else None


def main(wine_env, program, prefix, pngs):
    expected = {}
    for path in pngs:
        width, height, pixels = png_argb(path)
        expected[width] = pixels

    def in_prefix(*command):
        return [wine_env, prefix, *command]

    if not os.path.exists(os.path.join(prefix, ".made")):
        # No virtual desktop: Wine's default.
        subprocess.run(in_prefix("wineboot", "-i"), capture_output=True, check=True)
        subprocess.run(in_prefix("wineserver", "-w"), check=True)
        open(os.path.join(prefix, ".made"), "w").close()
    with tempfile.TemporaryDirectory() as folder:
        started = subprocess.Popen(in_prefix("wine", program), cwd=folder,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline, window, icons = time.monotonic() + GIVE_UP, None, {}
            while time.monotonic() < deadline:
                window = window or window_titled("KORL Fix")
                icons = icons_of(window) if window else {}
                # The icon comes after the first frame: wait until it has come.
                if icons and all(same_image(icons.get(size, []), pixels)
                                 for size, pixels in expected.items() if size in icons):
                    break
                time.sleep(0.2)
        finally:
            subprocess.run(in_prefix("wineserver", "-k"))
            started.wait()
            subprocess.run(in_prefix("wineserver", "-w"))
    if not window:
        sys.exit("KorlFix.exe showed no window titled KORL Fix")
    if not icons:
        sys.exit(f"window {window} has no _NET_WM_ICON")
    sizes = sorted(icons)
    print(f"window {window}: _NET_WM_ICON sizes {sizes}")
    if not set(sizes) <= set(expected) or not (set(sizes) & {16, 24, 32}):
        sys.exit(f"_NET_WM_ICON has sizes {sizes}; the program's icon has {sorted(expected)}")
    for size in sizes:
        if not same_image(icons[size], expected[size]):
            sys.exit(f"the {size} px image of _NET_WM_ICON is not the program's icon")
    print("each is the program's image")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:])
