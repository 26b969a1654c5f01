#!/usr/bin/env python3
"""The built pelo as a user meets it: started under a private X server, driven with xdotool,
checked by screenshots, the clipboard and its settings file.

Each scenario starts its own pelo from a fresh folder (the program keeps its settings beside
itself when it can write there, so a copy of the program in a temporary folder gets a settings
file of its own), with a private HOME and XDG folders. The pictures on screen are compared with
the frames `pelo-gif frames` paints for the same file on the same background colour.

usage: e2e_test.py --pelo PATH --pelo-gif PATH --sample FILE.gif [--only NAME] [--keep]
"""

import argparse
import json
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import hostile_scenarios

# The background colour the scenarios give the picture area: a colour no test picture uses, so
# that transparent pixels show it. The settings file stores it as 0x00BBGGRR.
BACKGROUND_RGB = (0xFF, 0x00, 0xFF)
BACKGROUND_SETTING = BACKGROUND_RGB[0] | BACKGROUND_RGB[1] << 8 | BACKGROUND_RGB[2] << 16



def settings_text(auto_play):
    """A settings file that asks nothing at start-up (it exists) and saves on exit."""
    return f"""[Main]
LanguageID=9
LanguageInternal=1
StatusBar=1
ShowHints=1
Loop=1
AutoPlay={1 if auto_play else 0}
SaveOnExit=1
SetSizeToImage=1
[Toolbar]
BackColor={BACKGROUND_SETTING}
ShowComments=1
Zoom=0
"""


STEP_TIMEOUT = 10.0


class Failure(Exception):
    pass


def wait_for(what, probe, timeout=STEP_TIMEOUT, interval=0.1):
    """Polls probe until it returns something true; fails with `what` when time runs out."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(interval)


def end_process(process, grace=5):
    """Asks the process to end, and kills it when it has not within `grace` seconds."""
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def private_env(folder):
    """PATH and a fresh HOME, XDG folders and runtime folder under `folder`, created here."""
    home = os.path.join(folder, "home")
    runtime = os.path.join(folder, "runtime")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    return {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local/share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_RUNTIME_DIR": runtime,
    }


class Image:
    """Raw 8-bit RGB pixels."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data
        if len(data) != width * height * 3:
            raise Failure(f"image data of {len(data)} bytes for {width}x{height}")

    def row(self, y, x=0, width=None):
        width = self.width - x if width is None else width
        start = (y * self.width + x) * 3
        return self.data[start:start + width * 3]

    def matches_at(self, part, x, y):
        if x < 0 or y < 0 or x + part.width > self.width or y + part.height > self.height:
            return False
        return all(self.row(y + r, x, part.width) == part.row(r) for r in range(part.height))

    def find(self, part):
        """Top-left corner where `part` appears pixel for pixel, or None."""
        # Search by the part's most varied row: a plain row would match all over a plain window.
        anchor = max(range(part.height), key=lambda r: len(set(part.row(r))))
        needle = part.row(anchor)
        for y in range(anchor, self.height - part.height + anchor + 1):
            line = self.row(y)
            at = line.find(needle)
            while at != -1:
                if at % 3 == 0 and self.matches_at(part, at // 3, y - anchor):
                    return at // 3, y - anchor
                at = line.find(needle, at + 1)
        return None


def read_png(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    data = subprocess.run(["stream", "-map", "rgb", "-storage-type", "char", path, "-"],
                          check=True, capture_output=True).stdout
    return Image(int(size[0]), int(size[1]), data)


class Display:
    """A private X server on a display number it chooses itself."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-noreset",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.process.kill()
            raise Failure("Xvfb did not start")
        self.name = f":{number}"

    def close(self):
        end_process(self.process)


class Pelo:
    """One run of the program in a folder of its own."""

    def __init__(self, test, argument=None, auto_play=True, settings=True, files=None, env=None):
        """settings=False starts without a settings file (a first run); files are placed beside
        the program (name: text); env adds to the environment."""
        self.test = test
        self.folder = tempfile.mkdtemp(prefix="pelo-e2e-", dir=test.work)
        self.program = os.path.join(self.folder, "pelo")
        shutil.copy2(test.pelo, self.program)
        # The metafile converter is looked for beside the program.
        converter = os.path.join(os.path.dirname(test.pelo), "pelo-metafile")
        if os.path.exists(converter):
            shutil.copy2(converter, os.path.join(self.folder, "pelo-metafile"))
        self.settings_file = os.path.join(self.folder, "pelo.ini")
        if settings:
            with open(self.settings_file, "w", encoding="ascii") as f:
                f.write(settings_text(auto_play))
        for name, text in (files or {}).items():
            with open(os.path.join(self.folder, name), "w", encoding="utf-8") as f:
                f.write(text)
        self.env = {
            **private_env(self.folder),
            "DISPLAY": test.display.name,
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "C.UTF-8",
            **(env or {}),
        }
        command = [self.program] + ([argument] if argument else [])
        self.log = open(os.path.join(self.folder, "output.txt"), "w+")
        self.process = subprocess.Popen(command, env=self.env, cwd=self.folder,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.window = None
        self.picture_at = None

    def wait_main_window(self):
        def probe():
            found = [w for w in self.windows(" - Pelo$|^Pelo$") if not self.is_dialog(w)]
            return found[0] if found else None
        self.window = wait_for("the main window", probe)
        return self.window

    # --- X ---

    def x(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        if check and result.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout.strip()

    def windows(self, name_pattern):
        """The program's visible windows whose caption matches the pattern."""
        if self.process.poll() is not None:
            raise Failure(f"pelo ended with status {self.process.returncode}: {self.output()}")
        found = self.x("search", "--onlyvisible", "--pid", str(self.process.pid), check=False)
        return [w for w in found.split() if re.search(name_pattern, self.caption(w))]

    def find_window(self, name_pattern):
        found = self.windows(name_pattern)
        return found[0] if found else None

    def is_dialog(self, window):
        kind = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"], env=self.env,
                              capture_output=True, text=True).stdout
        return "_NET_WM_WINDOW_TYPE_DIALOG" in kind

    def dialogs(self):
        return [w for w in self.windows(".") if self.is_dialog(w)]

    def other_windows(self):
        """Visible windows beside the main one: boxes, dialogs, the preferences."""
        return [w for w in self.windows(".") if w != self.window]

    def caption(self, window=None):
        # Qt may leave WM_NAME empty on a tool window and set only _NET_WM_NAME.
        names = subprocess.run(["xprop", "-id", window or self.window, "_NET_WM_NAME", "WM_NAME"],
                               env=self.env, capture_output=True, text=True).stdout
        for value in re.findall(r'= "(.*)"$', names, re.MULTILINE):
            if value:
                return value
        return ""

    def keys(self, *keys, window=None):
        """Types the keys into the window, the main one unless another is named."""
        self.x("windowfocus", "--sync", window or self.window)
        for key in keys:
            self.x("key", "--clearmodifiers", key)

    def screenshot(self, window=None):
        window = window or self.window
        geometry = dict(
            line.split("=", 1)
            for line in self.x("getwindowgeometry", "--shell", window).splitlines())
        width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        data = subprocess.run(["import", "-silent", "-window", window, "-depth", "8", "rgb:-"],
                              env=self.env, check=True, capture_output=True).stdout
        return Image(width, height, data)

    def shown_frame(self):
        """Index of the composite the window shows, or None."""
        shot = self.screenshot()
        if self.picture_at:
            for index, composite in enumerate(self.test.composites):
                if shot.matches_at(composite, *self.picture_at):
                    return index
        for index, composite in enumerate(self.test.composites):
            found = shot.find(composite)
            if found:
                self.picture_at = found
                return index
        return None

    def wait_frame(self, what, index):
        shown = []

        def probe():
            shown.append(self.shown_frame())
            return shown[-1] == index
        try:
            wait_for(what, probe, timeout=5)
        except Failure:
            raise Failure(f"{what}: frame {index} expected, the window shows {shown[-1]}")

    # --- the process ---

    def output(self):
        self.log.seek(0)
        return self.log.read().strip()[-2000:]

    def wait_exit(self, timeout=STEP_TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("pelo did not end")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()

    def settings(self):
        with open(self.settings_file, encoding="latin-1") as f:
            return f.read()


# --- scenarios -----------------------------------------------------------------------------------


def caption_and_picture(test):
    with test.run(test.sample) as pelo:
        pelo.wait_main_window()
        caption = pelo.caption()
        if not caption.endswith(" - Pelo") or "sample.gif" not in caption:
            raise Failure(f"caption {caption!r}")
        wait_for("a frame of the picture", lambda: pelo.shown_frame() is not None)


def empty_start(test):
    with test.run() as pelo:
        pelo.wait_main_window()
        if pelo.caption() != "Pelo":
            raise Failure(f"caption {pelo.caption()!r} without a picture")


def frames_seen(pelo, seconds):
    seen = set()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        frame = pelo.shown_frame()
        if frame is not None:
            seen.add(frame)
        time.sleep(0.05)
    return seen


def auto_play_off(test):
    with test.run(test.sample, auto_play=False) as pelo:
        pelo.wait_main_window()
        pelo.wait_frame("the picture", 0)
        seen = frames_seen(pelo, 1.5)
        if seen != {0}:
            raise Failure(f"without auto play the window shows the frames {sorted(seen)}")


def play_and_pause(test):
    with test.run(test.sample) as pelo:
        pelo.wait_main_window()
        seen = frames_seen(pelo, 2.5)
        if len(seen) < 2:
            raise Failure(f"auto play shows only the frames {sorted(seen)}")
        pelo.keys("ctrl+p")
        time.sleep(0.3)
        seen = frames_seen(pelo, 1.5)
        if len(seen) != 1:
            raise Failure(f"after pause the window shows the frames {sorted(seen)}")
        pelo.keys("ctrl+p")
        seen |= frames_seen(pelo, 2.5)
        if len(seen) < 2:
            raise Failure("the animation does not go on when started again")


def frame_keys(test):
    last = len(test.composites) - 1
    with test.run(test.sample) as pelo:
        pelo.wait_main_window()
        pelo.keys("ctrl+p")
        for key, frame in (("End", last), ("ctrl+Left", last - 1), ("Home", 0),
                           ("ctrl+Right", 1), ("ctrl+Right", 2)):
            pelo.keys(key)
            pelo.wait_frame(f"after {key}", frame)


def copy_to_clipboard(test):
    with test.run(test.sample) as pelo:
        pelo.wait_main_window()
        pelo.keys("ctrl+c")

        def targets():
            listed = subprocess.run(["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"],
                                    env=pelo.env, capture_output=True, text=True, timeout=5)
            names = listed.stdout.split()
            return names if "image/png" in names and "image/gif" in names else None
        wait_for("image/png and image/gif on the clipboard", targets)
        expected = f"{test.composites[0].width} {test.composites[0].height}"
        for target in ("image/png", "image/gif"):
            data = subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-o"],
                                  env=pelo.env, capture_output=True, timeout=5).stdout
            path = os.path.join(pelo.folder, "clip." + target.split("/")[1])
            with open(path, "wb") as f:
                f.write(data)
            size = subprocess.run(["identify", "-format", "%w %h\n", path],
                                  capture_output=True, text=True).stdout.split("\n")[0]
            if size != expected:
                raise Failure(f"{target} from the clipboard reads as {size!r}, not {expected}")


def clipboard_png(pelo):
    """The clipboard's image/png as an Image, or None while it holds none."""
    data = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"],
                          env=pelo.env, capture_output=True, timeout=5).stdout
    if not data.startswith(b"\x89PNG"):
        return None
    path = os.path.join(pelo.folder, "clip.png")
    with open(path, "wb") as f:
        f.write(data)
    return read_png(path)


def copy_after_steps(test):
    """A copy takes the frame the window shows after each step, pixel for pixel."""
    last = len(test.composites) - 1
    with test.run(test.sample) as pelo:
        pelo.wait_main_window()
        pelo.keys("ctrl+p")
        for key, frame in (("End", last), ("ctrl+Left", last - 1), ("Home", 0),
                           ("ctrl+Right", 1), ("ctrl+Right", 2)):
            pelo.keys(key)
            pelo.wait_frame(f"after {key}", frame)
            pelo.keys("ctrl+c")
            expected = test.composites[frame]
            copied = []

            def probe():
                copied.append(clipboard_png(pelo))
                got = copied[-1]
                return got is not None and (got.width, got.height, got.data) == (
                    expected.width, expected.height, expected.data)
            try:
                wait_for(f"frame {frame} on the clipboard", probe, timeout=5)
            except Failure:
                shown = [index for index, composite in enumerate(test.composites)
                         if copied[-1] is not None and copied[-1].data == composite.data]
                raise Failure(f"after {key} the window shows frame {frame}, the clipboard "
                              f"holds {shown or 'another picture'}")



def save_frame(test):
    """Ctrl+S through the real save dialog writes a PNG equal to the frame on screen."""
    with test.run(test.sample) as pelo:
        pelo.wait_main_window()
        pelo.keys("ctrl+p")
        pelo.keys("ctrl+Right")
        pelo.wait_frame("after ctrl+Right", 1)
        on_screen = pelo.screenshot()
        pelo.keys("ctrl+s")
        dialog = wait_for("the save dialog", pelo.dialogs)[0]
        target = os.path.join(pelo.folder, "saved frame.png")
        # The file name box has the focus, holding the suggested name.
        pelo.keys("ctrl+a", window=dialog)
        pelo.x("type", "--delay", "20", target)
        pelo.keys("Return", window=dialog)
        wait_for("the saved frame", lambda: os.path.exists(target))
        wait_for("the save dialog to close", lambda: not pelo.dialogs())
        saved = read_png(target)
        expected = test.composites[1]
        if (saved.width, saved.height, saved.data) != (expected.width, expected.height,
                                                       expected.data):
            raise Failure("the saved PNG is not the frame pelo-gif frames composes")
        if not on_screen.matches_at(saved, *pelo.picture_at):
            raise Failure("the saved PNG is not the picture on screen")

def preferences_window(test):
    with test.run(test.sample, auto_play=False) as pelo:
        pelo.wait_main_window()
        pelo.keys("F3")
        preferences = wait_for("the preferences window", pelo.other_windows)[0]
        title = pelo.caption(preferences)
        if title != "Set Preferences":
            raise Failure(f"the preferences window is titled {title!r}, not 'Set Preferences'")
        pelo.keys("Escape", window=preferences)
        wait_for("the preferences window to close", lambda: not pelo.other_windows())
        if pelo.process.poll() is not None or not pelo.find_window(" - Pelo$"):
            raise Failure("the main window went away with the preferences")


def bad_file(test):
    bad = os.path.join(test.work, "broken.gif")
    with open(bad, "wb") as f:
        f.write(b"GIF89a\x10\x00\x10\x00\xf7\x00\x00" + b"\x00" * 20)
    with test.run(bad) as pelo:
        box = wait_for("an error box", pelo.dialogs)[0]
        pelo.keys("Return", window=box)
        wait_for("the box to close", lambda: not pelo.dialogs())
        pelo.wait_main_window()
        if pelo.caption() != "Pelo":
            raise Failure(f"caption {pelo.caption()!r} after a failed load")
        # The window still serves its commands.
        pelo.keys("ctrl+o")
        wait_for("the open dialog", pelo.dialogs)


def quit_key(test):
    with test.run(test.sample) as pelo:
        pelo.wait_main_window()
        pelo.keys("ctrl+q")
        status = pelo.wait_exit()
        if status != 0:
            raise Failure(f"Ctrl+Q ends with status {status}: {pelo.output()}")


def terminate_signal(test):
    with test.run(test.sample) as pelo:
        pelo.wait_main_window()
        pelo.process.send_signal(signal.SIGTERM)
        status = pelo.wait_exit()
        if status != 0:
            raise Failure(f"SIGTERM ends with status {status}: {pelo.output()}")


def save_on_exit(test):
    with test.run(test.sample) as pelo:
        pelo.wait_main_window()
        pelo.keys("ctrl+q")
        pelo.wait_exit()
        # Only a save writes the language's name; the file placed before the run has none.
        if "Language=Internal (English)" not in pelo.settings():
            raise Failure(f"the settings were not saved on exit:\n{pelo.settings()}")


# --- zoom, full screen, a scaled screen -----------------------------------------------------------

# A picture of single-pixel red and blue squares: enlarged with nearest pixels it keeps exactly
# these two colours in squares of the zoom's size; any blur mixes them.
CHECKER_SIZE = (16, 12)
CHECKER_COLOURS = {b"\xff\x00\x00", b"\x00\x00\xff"}


def checker_gif(test):
    path = os.path.join(test.work, "checker.gif")
    if not os.path.exists(path):
        width, height = CHECKER_SIZE
        pixels = b"".join(
            (b"\xff\x00\x00" if (x + y) % 2 else b"\x00\x00\xff")
            for y in range(height) for x in range(width))
        ppm = os.path.join(test.work, "checker.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (width, height) + pixels)
        subprocess.run(["convert", ppm, path], check=True)
    return path


def aligned_finds(line, pixel):
    """The first and last pixel index in the row that holds `pixel`, or None."""
    first = line.find(pixel)
    while first != -1 and first % 3:
        first = line.find(pixel, first + 1)
    if first == -1:
        return None
    last = line.rfind(pixel)
    while last % 3:
        last = line.rfind(pixel, 0, last + 2)
    return first // 3, last // 3


def background_box(shot):
    """The bounding box (x, y, width, height) of the background colour: the picture area."""
    background = bytes(BACKGROUND_RGB)
    spans = [(y, aligned_finds(shot.row(y), background)) for y in range(shot.height)]
    spans = [(y, span) for y, span in spans if span]
    if not spans:
        raise Failure("no background colour on screen")
    left = min(span[0] for _, span in spans)
    right = max(span[1] for _, span in spans)
    return left, spans[0][0], right - left + 1, spans[-1][0] - spans[0][0] + 1


def picture_box(shot):
    """The bounding box of what is not background inside the picture area."""
    background = bytes(BACKGROUND_RGB)
    left, top, width, height = background_box(shot)
    plain = background * width
    xs, ys = [], []
    for y in range(top, top + height):
        line = shot.row(y, left, width)
        if line == plain:
            continue
        pixels = [line[i:i + 3] for i in range(0, len(line), 3)]
        inside = [x for x, pixel in enumerate(pixels) if pixel != background]
        xs += [left + inside[0], left + inside[-1]]
        ys.append(y)
    if not ys:
        raise Failure("no picture in the picture area")
    return min(xs), ys[0], max(xs) - min(xs) + 1, ys[-1] - ys[0] + 1


def wait_picture_size(pelo, what, size):
    shown = []

    def probe():
        box = picture_box(pelo.screenshot())
        shown.append(box[2:])
        return box if box[2:] == size else None
    try:
        return wait_for(what, probe, timeout=5)
    except Failure:
        raise Failure(f"{what}: the picture is {shown[-1]} on screen, not {size}")


def zoom_steps(test):
    width, height = CHECKER_SIZE
    with test.run(checker_gif(test)) as pelo:
        pelo.wait_main_window()
        wait_picture_size(pelo, "at start", (width, height))
        for key, zoom in (("plus", 1.25), ("plus", 1.5), ("minus", 1.25), ("1", 1.0),
                          ("minus", 0.75), ("equal", 1.0), ("0", 1.0)):
            pelo.keys(key)
            expected = (math.ceil(width * zoom), math.ceil(height * zoom))
            wait_picture_size(pelo, f"after {key}", expected)


def sharp_pixels(test):
    width, height = CHECKER_SIZE
    with test.run(checker_gif(test)) as pelo:
        pelo.wait_main_window()
        wait_picture_size(pelo, "at start", (width, height))
        # 125, 150, 200, 300, 400, 600, 800 %.
        pelo.keys(*["plus"] * 7)
        shot = pelo.screenshot()
        left, top, shown_width, shown_height = wait_picture_size(
            pelo, "at 800 %", (width * 8, height * 8))
        shot = pelo.screenshot()
        for y in range(top, top + shown_height):
            line = shot.row(y, left, shown_width)
            colours = {line[i:i + 3] for i in range(0, len(line), 3)}
            if not colours <= CHECKER_COLOURS:
                raise Failure(f"row {y - top} at 800 % holds mixed colours: blurred pixels")
            # Squares of 8 x 8, from the picture's edge.
            for x in range(shown_width):
                expected = b"\xff\x00\x00" if (x // 8 + (y - top) // 8) % 2 else b"\x00\x00\xff"
                if line[x * 3:x * 3 + 3] != expected:
                    raise Failure(f"at 800 % the pixel {x},{y - top} is not its picture pixel's")


def window_geometry(pelo):
    values = dict(line.split("=", 1)
                  for line in pelo.x("getwindowgeometry", "--shell", pelo.window).splitlines())
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def full_screen(test):
    width, height = CHECKER_SIZE
    with test.run(checker_gif(test)) as pelo:
        pelo.wait_main_window()
        wait_picture_size(pelo, "at start", (width, height))
        normal = window_geometry(pelo)
        pelo.keys("F11")
        screen = (0, 0, 1280, 1024)
        wait_for("the window to cover the screen", lambda: window_geometry(pelo) == screen)
        # The background colour fills the screen; the picture is in its middle, at its size.
        shot = wait_for("the background across the screen",
                        lambda: (lambda s: s if background_box(s) == screen else None)(
                            pelo.screenshot()))
        box = picture_box(shot)
        expected = ((1280 - width) // 2, (1024 - height) // 2, width, height)
        if box != expected:
            raise Failure(f"in full screen the picture is at {box}, not {expected}")
        pelo.keys("Escape")
        wait_for("the window's own size again", lambda: window_geometry(pelo) == normal)
        wait_picture_size(pelo, "after full screen", (width, height))


def scaled_screen(test):
    """At a device pixel ratio of 2 a picture at 100 % is one picture pixel to a screen pixel."""
    with test.run(test.sample, auto_play=False, env={"QT_SCALE_FACTOR": "2"}) as pelo:
        pelo.wait_main_window()
        pelo.wait_frame("the picture pixel for pixel", 0)


ZOOM_SCENARIOS = [
    ("zoom steps", zoom_steps),
    ("sharp pixels at 800 %", sharp_pixels),
    ("full screen", full_screen),
    ("scaled screen", scaled_screen),
]


# --- browsing the folder ---


def browse_folder(test, names, broken=()):
    """A folder of its own holding the sample under each name, broken pictures under the others."""
    folder = tempfile.mkdtemp(prefix="pelo-browse-", dir=test.work)
    for name in names:
        shutil.copy(test.sample, os.path.join(folder, name))
    for name in broken:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"x" * 300)
    return folder


def wait_showing(pelo, name):
    wait_for(f"{name} in the caption", lambda: f"{name} - Pelo" in pelo.caption())


def browse_next_and_previous(test):
    folder = browse_folder(test, ["img1.gif", "img2.gif", "img10.gif"])
    with test.run(os.path.join(folder, "img1.gif")) as pelo:
        pelo.wait_main_window()
        wait_showing(pelo, "img1.gif")
        for key, name in [("Right", "img2.gif"), ("space", "img10.gif"), ("Right", "img10.gif"),
                          ("Left", "img2.gif"), ("BackSpace", "img1.gif"),
                          ("ctrl+End", "img10.gif"), ("ctrl+Home", "img1.gif")]:
            pelo.keys(key)
            wait_showing(pelo, name)
        # At the end nothing else opens.
        pelo.keys("Left")
        time.sleep(0.5)
        wait_showing(pelo, "img1.gif")
        wait_for("a frame of the picture", lambda: pelo.shown_frame() is not None)


def browse_past_broken_file(test):
    folder = browse_folder(test, ["a.gif", "c.gif"], broken=["b.gif"])
    with test.run(os.path.join(folder, "a.gif")) as pelo:
        pelo.wait_main_window()
        wait_showing(pelo, "a.gif")
        pelo.keys("Right")
        box = wait_for("the error box of the broken file", pelo.dialogs)[0]
        pelo.keys("Return", window=box)
        wait_for("the box to close", lambda: not pelo.dialogs())
        wait_for("an empty window", lambda: pelo.caption() == "Pelo")
        pelo.keys("Right")
        wait_showing(pelo, "c.gif")
        if "b.gif" not in pelo.output():
            raise Failure(f"no line about the broken file: {pelo.output()!r}")


def browse_removed_file(test):
    folder = browse_folder(test, ["a.gif", "b.gif", "c.gif", "d.gif"])
    with test.run(os.path.join(folder, "a.gif")) as pelo:
        pelo.wait_main_window()
        wait_showing(pelo, "a.gif")
        # Gone at once, before the program hears of it, and then one it has heard of.
        os.remove(os.path.join(folder, "b.gif"))
        pelo.keys("Right")
        wait_showing(pelo, "c.gif")
        os.remove(os.path.join(folder, "d.gif"))
        time.sleep(1)
        pelo.keys("Right")
        time.sleep(0.5)
        wait_showing(pelo, "c.gif")
        pelo.keys("Left")
        wait_showing(pelo, "a.gif")
        if pelo.dialogs():
            raise Failure("a box about a removed file")


# --- still formats beside GIF --------------------------------------------------------------------


def still_formats(test):
    """A PNG, a lossless WebP and a PNG named .gif each show their own pixels at actual size."""
    pattern = os.path.join(test.work, "pattern.png")
    subprocess.run(["convert", "-size", "30x20", "xc:#c03010", "-size", "30x20", "xc:#10a040",
                    "+append", "(", "-size", "60x20", "gradient:#2040e0-#f0f080", ")", "-append",
                    pattern], check=True)
    expected = read_png(pattern)
    files = []
    for name, options in (("still.png", []), ("still.webp", ["-define", "webp:lossless=true"]),
                          ("really-a-png.gif", [])):
        path = os.path.join(test.work, name)
        subprocess.run(["convert", pattern, *options,
                        ("PNG:" if name.endswith(".gif") else "") + path], check=True)
        files.append(path)
    for path in files:
        with test.run(path) as pelo:
            pelo.wait_main_window()
            caption = pelo.caption()
            if os.path.basename(path) not in caption:
                raise Failure(f"caption {caption!r} for {path}")
            wait_for(f"the pixels of {os.path.basename(path)}",
                     lambda: pelo.screenshot().find(expected) is not None)
            if pelo.dialogs():
                raise Failure(f"a box opened for {path}")


FORMAT_SCENARIOS = [
    ("still formats", still_formats),
]


# --- animated WebP ---------------------------------------------------------------------------

WEBP_ANIMATION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data",
                              "animated.webp")


def webp_frames(test):
    """The six frames of the WebP fixture as ImageMagick composes them, one colour each."""
    folder = os.path.join(test.work, "webp-frames")
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["convert", WEBP_ANIMATION, "-coalesce", "-background", "#ff00ff", "-alpha",
                    "remove", os.path.join(folder, "frame-%d.png")], check=True)
    frames = [read_png(os.path.join(folder, f"frame-{n}.png")) for n in range(6)]
    if len({frame.data for frame in frames}) != 6:
        raise Failure("the WebP fixture needs six frames that all look different")
    return frames


def webp_steps(test):
    """An animated WebP plays, pauses and steps to exact frames with the frame keys."""
    frames = webp_frames(test)

    def shown(pelo):
        shot = pelo.screenshot()
        for index, frame in enumerate(frames):
            if shot.find(frame) is not None:
                return index
        return None

    with test.run(WEBP_ANIMATION) as pelo:
        pelo.wait_main_window()
        seen = set()
        deadline = time.monotonic() + 2.5
        while time.monotonic() < deadline:
            seen.add(shown(pelo))
            time.sleep(0.05)
        seen.discard(None)
        if len(seen) < 3:
            raise Failure(f"auto play shows only the frames {sorted(seen)}")
        pelo.keys("ctrl+p")
        for key, frame in (("End", 5), ("ctrl+Left", 4), ("ctrl+Left", 3), ("Home", 0),
                           ("ctrl+Right", 1), ("ctrl+Right", 2)):
            pelo.keys(key)
            found = []

            def probe():
                found.append(shown(pelo))
                return found[-1] == frame
            try:
                wait_for(f"after {key}", probe, timeout=5)
            except Failure:
                raise Failure(f"after {key}: frame {frame} expected, the window shows {found[-1]}")
        if pelo.dialogs():
            raise Failure("a box opened for the animated WebP")


WEBP_SCENARIOS = [
    ("animated WebP steps", webp_steps),
]


SCENARIOS = [
    ("empty start", empty_start),
    ("caption and picture", caption_and_picture),
    ("auto play off", auto_play_off),
    ("play and pause", play_and_pause),
    ("frame keys", frame_keys),
    ("copy to clipboard", copy_to_clipboard),
    ("copy after frame steps", copy_after_steps),
    ("save frame", save_frame),
    ("preferences window", preferences_window),
    ("bad file", bad_file),
    ("Ctrl+Q", quit_key),
    ("SIGTERM", terminate_signal),
    ("save on exit", save_on_exit),
    ("browse next and previous", browse_next_and_previous),
    ("browse past a broken file", browse_past_broken_file),
    ("browse with a file removed", browse_removed_file),
    *hostile_scenarios.SCENARIOS,
    *ZOOM_SCENARIOS,
    *FORMAT_SCENARIOS,
    *WEBP_SCENARIOS,
]


class Test:
    def __init__(self, args):
        self.pelo = args.pelo
        self.sample = args.sample
        self.work = tempfile.mkdtemp(prefix="pelo-e2e-")
        self.display = None
        # What the hostile-input scenarios need of this harness.
        self.failure = Failure
        self.wait_for = wait_for
        self.language_source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                            "resources", "lang", "Pelo_00000a.lng")
        frames_folder = os.path.join(self.work, "frames")
        background = "%02x%02x%02x" % BACKGROUND_RGB
        painted = json.loads(subprocess.run(
            [args.pelo_gif, "frames", "--background", background, self.sample, frames_folder],
            check=True, capture_output=True, text=True).stdout)
        # One composite per frame of the file, as the painter leaves the picture after it.
        self.composites = [
            read_png(os.path.join(frames_folder, f"frame-{n:04d}.png"))
            for n, _ in enumerate(painted)]
        if [entry["index"] for entry in painted] != list(range(len(painted))):
            raise Failure("the sample must paint each of its frames once, in order")
        if len(self.composites) < 3 or len({c.data for c in self.composites}) != len(painted):
            raise Failure("the sample needs at least three frames that all look different")

    def run(self, argument=None, auto_play=True, **options):
        test = self

        class Running:
            def __enter__(self):
                self.pelo = Pelo(test, argument, auto_play, **options)
                return self.pelo

            def __exit__(self, *exc):
                self.pelo.close()
                return False
        return Running()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pelo", required=True)
    parser.add_argument("--pelo-gif", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--only", action="append", help="run only the scenario of this name")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()

    test = Test(args)
    failures = []
    started = time.monotonic()
    try:
        test.display = Display()
        for name, scenario in SCENARIOS:
            if args.only and name not in args.only:
                continue
            begin = time.monotonic()
            try:
                scenario(test)
                print(f"PASS  {name} ({time.monotonic() - begin:.1f} s)", flush=True)
            except (Failure, subprocess.SubprocessError, OSError) as error:
                failures.append(name)
                print(f"FAIL  {name}: {error}", flush=True)
    finally:
        if test.display:
            test.display.close()
        if args.keep:
            print(f"work folder: {test.work}")
        else:
            shutil.rmtree(test.work, ignore_errors=True)
    print(f"{len(failures)} of the scenarios failed in {time.monotonic() - started:.1f} s")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
