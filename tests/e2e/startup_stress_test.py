#!/usr/bin/env python3
"""Starts the built pelo many times on run-length compressed bitmaps and ends each run soon after.

A bitmap named on the command line is decoded ahead of the window; a decoder that looked up Qt's
plug-ins while QApplication was still being constructed crashed a few starts in a hundred. Every
run here must end by the SIGTERM it is sent (or on its own), never by a crash.

usage: startup_stress_test.py --pelo PATH [--starts N] [--parallel N] [--picture FILE]...

--picture replaces the bitmaps with the files given (to try other kinds of picture the same way).
"""

import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time


def bitmap_file(bits, width, height, palette, rows):
    """A bitmap file with the 40-byte header, Palette (RGB triples) and run-length Rows."""
    compression = {8: 1, 4: 2}[bits]
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(rows), 2835,
                       2835, len(palette), 0)
    offset = 14 + len(info) + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    return header + info + table + rows


PALETTE = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)]

# 8x4 pixels, bottom row first: encoded runs, an absolute run, a delta, end of line and of bitmap.
RLE8_ROWS = bytes([
    8, 1, 0, 0,                          # eight of colour 1
    0, 4, 1, 2, 3, 0, 4, 2, 0, 0,        # absolute 1 2 3 0, then four of colour 2
    2, 3, 0, 2, 2, 0, 4, 1, 0, 0,        # two of 3, skip two, four of 1
    8, 3, 0, 1,                          # eight of 3, end of bitmap
])

# The same shape with two pixels a byte.
RLE4_ROWS = bytes([
    8, 0x12, 0, 0,                       # 1 2 1 2 1 2 1 2
    0, 4, 0x12, 0x30, 4, 0x22, 0, 0,     # absolute 1 2 3 0, then four of 2
    2, 0x33, 0, 2, 2, 0, 4, 0x11, 0, 0,
    8, 0x31, 0, 1,
])

SETTINGS = """[Main]
LanguageID=9
LanguageInternal=1
SaveOnExit=0
"""


def start(program, picture, env, folder):
    return subprocess.Popen([program, picture], env=env, cwd=folder, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def finish(process, picture):
    """None when the run ended as asked, else what went wrong."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    try:
        _, error = process.communicate(timeout=20)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        return f"{picture}: did not end after SIGTERM"
    if process.returncode in (0, -signal.SIGTERM):
        return None
    reason = (f"killed by {signal.Signals(-process.returncode).name}" if process.returncode < 0
              else f"exit status {process.returncode}")
    return f"{picture}: {reason}: {error.decode(errors='replace').strip()[-400:]}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pelo", required=True)
    parser.add_argument("--starts", type=int, default=300)
    parser.add_argument("--parallel", type=int, default=4)
    parser.add_argument("--after", type=float, default=0.25,
                        help="seconds from a start to its SIGTERM")
    parser.add_argument("--picture", action="append", default=[],
                        help="start on this file instead of the built-in bitmaps")
    options = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="pelo-startup-") as folder:
        # A copy beside a settings file of its own: nothing asks a question at start-up, and no
        # settings of the build folder or of the user are touched.
        program = os.path.join(folder, "pelo")
        shutil.copy2(options.pelo, program)
        with open(os.path.join(folder, "pelo.ini"), "w", encoding="ascii") as f:
            f.write(SETTINGS)
        pictures = [os.path.abspath(picture) for picture in options.picture]
        for name, bits, rows in (("rle8.bmp", 8, RLE8_ROWS), ("rle4.bmp", 4, RLE4_ROWS)):
            if options.picture:
                break
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(bitmap_file(bits, 8, 4, PALETTE, rows))
            pictures.append(path)
        home = os.path.join(folder, "home")
        runtime = os.path.join(folder, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": runtime,
            "QT_QPA_PLATFORM": "offscreen",
            "LANG": "C.UTF-8",
        }

        failures = []
        running = []  # (process, picture, started)
        began = time.monotonic()
        for index in range(options.starts):
            while len(running) >= options.parallel:
                process, picture, started = running.pop(0)
                time.sleep(max(0.0, started + options.after - time.monotonic()))
                if failure := finish(process, picture):
                    failures.append(failure)
            picture = pictures[index % len(pictures)]
            running.append((start(program, picture, env, folder), picture, time.monotonic()))
        for process, picture, started in running:
            time.sleep(max(0.0, started + options.after - time.monotonic()))
            if failure := finish(process, picture):
                failures.append(failure)

    print(f"{options.starts} starts in {time.monotonic() - began:.1f} s, "
          f"{len(failures)} failed")
    for failure in failures[:10]:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
