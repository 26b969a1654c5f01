"""Hostile files met by the real program: each must end in a box or a picture within two seconds
of an empty start, leave the window answering its keys and keep memory bounded; a file that names
another file must never make the program (or its metafile converter) open it.

The files are made here, byte by byte, so that each shows one attack and nothing else.
"""

import ctypes
import os
import random
import struct
import subprocess
import time

# Beyond the time an empty window takes to appear in the same run.
HANDLING_SECONDS = 2.0
# A few times what the program needs for a full-screen picture; far below what the attacks took.
PEAK_MEMORY_MIB = 300


class OpenWatch:
    """Notices whenever any process opens the file at `path` (made here, a small picture that a
    careless converter would gladly show), through inotify."""

    IN_OPEN = 0x20

    def __init__(self, path):
        self.path = path
        with open(path, "wb") as f:
            f.write(b"GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                    b",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")
        self._libc = ctypes.CDLL(None, use_errno=True)
        self._descriptor = self._libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self._descriptor < 0 or self._libc.inotify_add_watch(
                self._descriptor, os.fsencode(path), self.IN_OPEN) < 0:
            raise OSError(ctypes.get_errno(), f"inotify on {path}")

    @property
    def opened(self):
        try:
            return len(os.read(self._descriptor, 4096)) > 0
        except BlockingIOError:
            return False

    def stop(self):
        os.close(self._descriptor)


# --- files ---------------------------------------------------------------------------------------


def huge_frames_gif():
    """Two frames of 16384 x 16384 pixels in under 70 bytes: a clear code and an end code each."""
    screen = struct.pack("<6sHHBBB", b"GIF89a", 16384, 16384, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
    frame = b"," + struct.pack("<HHHHB", 0, 0, 16384, 16384, 0) + b"\x02\x01\x2c\x00"
    return screen + frame * 2 + b";"


def emf(records, width, height):
    """An enhanced metafile of the records, framed at width x height pixels (96 per inch)."""
    body = b"".join(records)
    eof = struct.pack("<5I", 14, 20, 0, 16, 20)
    header_size = 88
    total = header_size + len(body) + len(eof)
    frame_w, frame_h = width * 2540 // 96, height * 2540 // 96
    header = struct.pack("<II4i4iIIIIHHIIIiiii", 1, header_size, 0, 0, width - 1, height - 1,
                         0, 0, frame_w, frame_h, 0x464D4520, 0x10000, total, len(records) + 2,
                         1, 0, 0, 0, 0, 1024, 768, 320, 240)
    return header + body + eof


def emf_text(text, width, height):
    """EMR_EXTTEXTOUTW drawing `text` at the top left."""
    chars = text.encode("utf-16-le")
    chars += b"\0" * (-len(chars) % 4)
    count = len(text)
    offset_string = 76
    offset_dx = offset_string + len(chars)
    size = offset_dx + 4 * count
    record = struct.pack("<II4iIff", 84, size, 0, 0, width, height, 1, 0.0, 0.0)
    record += struct.pack("<iiIII4iI", 10, 10, count, offset_string, 0, 0, 0, 0, 0, offset_dx)
    return record + chars + struct.pack(f"<{count}i", *([8] * count))


def emf_random_polygon(count, seed=7):
    """EMR_POLYGON with vertices all over the coordinate space: a tangle of edges to fill."""
    generator = random.Random(seed)
    points = [(generator.randint(-30000, 30000), generator.randint(-30000, 30000))
              for _ in range(count)]
    record = struct.pack("<II4iI", 3, 28 + 8 * count, 0, 0, 800, 600, count)
    return record + b"".join(struct.pack("<ii", x, y) for x, y in points)


def wmf_text(text):
    """A placeable metafile drawing `text` with META_TEXTOUT."""
    def record(function, payload):
        payload += b"\0" * (len(payload) % 2)
        return struct.pack("<IH", (6 + len(payload)) // 2, function) + payload

    data = text.encode("latin-1")
    records = [
        record(0x020B, struct.pack("<hh", 0, 0)),        # META_SETWINDOWORG
        record(0x020C, struct.pack("<hh", 1000, 1000)),  # META_SETWINDOWEXT
        record(0x0521, struct.pack("<H", len(data)) + data + b"\0" * (len(data) % 2)
               + struct.pack("<hh", 100, 100)),          # META_TEXTOUT
        record(0x0000, b""),                             # META_EOF
    ]
    body = b"".join(records)
    largest = max(len(r) for r in records) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + len(body)) // 2, 0, largest, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 1000, 1000, 1440, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", placeable):
        checksum ^= word
    return placeable + struct.pack("<H", checksum) + header + body


def injection(target):
    """Markup that would load `target` if a converter let text through unescaped."""
    return (f']]></text><image xlink:href="{target}" href="{target}" width="64" height="64"/>'
            f'<text><![CDATA[')


def crafted_language_file(source):
    """The Spanish language file with width specifiers of 99999 in its format texts."""
    bomb = "%0:99999s" * 200
    lines = []
    with open(source, encoding="utf-8-sig") as f:
        for line in f.read().splitlines():
            key = line.split("=", 1)[0]
            if key in ("Command", "Ask"):
                line = f"{key}={bomb}"
            lines.append(line)
    return "\n".join(lines) + "\n"


# --- running ------------------------------------------------------------------------------------


def peak_memory_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def empty_start_seconds(test):
    started = time.monotonic()
    with test.run() as pelo:
        pelo.wait_main_window()
        return time.monotonic() - started


def handle_and_quit(test, argument, what, **options):
    failure = test.failure
    """Starts pelo on `argument`; the box or the window must come within the budget, the window
    must then end on Ctrl+Q, and the process's peak memory stays bounded."""
    budget = empty_start_seconds(test) + HANDLING_SECONDS
    started = time.monotonic()
    with test.run(argument, **options) as pelo:
        def settled():
            boxes = pelo.dialogs()
            if boxes:
                return ("box", boxes[0])
            windows = [w for w in pelo.windows(" - Pelo$|^Pelo$") if not pelo.is_dialog(w)]
            return ("window", windows[0]) if windows else None
        kind, window = test.wait_for(f"a box or the window for {what}", settled)
        took = time.monotonic() - started
        if took > budget:
            raise failure(f"{what}: {took:.1f} s to a box or the window (budget {budget:.1f} s)")
        if kind == "box":
            pelo.keys("Return", window=window)
            test.wait_for("the box to close", lambda: not pelo.dialogs())
        pelo.wait_main_window()
        peak = peak_memory_mib(pelo.process.pid)
        if peak > PEAK_MEMORY_MIB:
            raise failure(f"{what}: peak memory {peak:.0f} MiB")
        quit_at = time.monotonic()
        pelo.keys("ctrl+q")
        # A first-run question may be waiting behind the picture's box.
        for _ in range(3):
            try:
                pelo.process.wait(HANDLING_SECONDS)
                break
            except subprocess.TimeoutExpired:
                for box in pelo.dialogs():
                    pelo.keys("Escape", window=box)
        if pelo.process.poll() is None:
            raise failure(f"{what}: the window does not end on Ctrl+Q")
        if time.monotonic() - quit_at > HANDLING_SECONDS + 1:
            raise failure(f"{what}: {time.monotonic() - quit_at:.1f} s to end on Ctrl+Q")
        return pelo


def fifo_picture(test):
    for extension in ("gif", "jpg", "emf", "ico"):
        # Nobody writes to it: a reader that opens it waits for ever.
        path = os.path.join(test.work, f"fifo-{extension}.{extension}")
        os.mkfifo(path)
        handle_and_quit(test, path, f"a FIFO named *.{extension}")


def metafile_injection(test):
    for kind in ("emf", "wmf"):
        target = os.path.join(test.work, f"planted-{kind}")
        watch = OpenWatch(target)
        try:
            if kind == "emf":
                data = emf([emf_text(injection(target), 200, 100)], 200, 100)
            else:
                data = wmf_text(injection(target).replace("]]>", "").replace("<![CDATA[", ""))
            path = os.path.join(test.work, f"injection.{kind}")
            with open(path, "wb") as f:
                f.write(data)
            handle_and_quit(test, path, f"text that names a file in a .{kind}")
            if watch.opened:
                raise test.failure(f"a .{kind} file's text made a process open {target}")
        finally:
            watch.stop()


def polygon_metafile(test):
    path = os.path.join(test.work, "polygon.emf")
    with open(path, "wb") as f:
        f.write(emf([emf_random_polygon(160)], 800, 600))
    handle_and_quit(test, path, "a polygon of random vertices")


def huge_frames(test):
    path = os.path.join(test.work, "huge-frames.gif")
    with open(path, "wb") as f:
        f.write(huge_frames_gif())
    handle_and_quit(test, path, "two 16384 x 16384 frames in a tiny GIF")


def language_file(test):
    crafted = crafted_language_file(test.language_source)
    pelo = handle_and_quit(test, None, "a language file with huge widths",
                           settings=False, files={"Pelo_00000a.lng": crafted},
                           env={"LANG": "es_ES.UTF-8", "LANGUAGE": "es"})
    for name in ("pelo.ini",):
        path = os.path.join(pelo.folder, name)
        size = os.path.getsize(path) if os.path.exists(path) else 0
        if not 0 < size < 64 * 1024:
            raise test.failure(f"{name} is {size} bytes after the crafted language file")


SCENARIOS = [
    ("hostile: FIFO", fifo_picture),
    ("hostile: metafile text", metafile_injection),
    ("hostile: polygon metafile", polygon_metafile),
    ("hostile: huge frames", huge_frames),
    ("hostile: language file", language_file),
]
