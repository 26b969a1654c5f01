#!/usr/bin/env python3
"""The built pelo on Wayland: started natively (QT_QPA_PLATFORM=wayland) under a headless
compositor of its own, driven with a virtual keyboard, checked through the Wayland clipboard.

The compositor is sway with its headless backend: it offers the virtual-keyboard protocol that
wtype types through and the data-control protocol that wl-paste reads the clipboard with. sway
refuses to run as root; under root it runs as nobody, and the programs run as root reach its
socket by path.

usage: wayland_test.py --pelo PATH --pelo-gif PATH --sample FILE.gif [--keep]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from e2e_test import (BACKGROUND_RGB, Failure, end_process, private_env, read_png, settings_text,
                      wait_for)

SWAY_CONFIG = """output HEADLESS-1 resolution 1280x800
default_border none
"""


class Compositor:
    """sway on its headless backend, in a runtime folder of its own."""

    def __init__(self, work):
        self.runtime = os.path.join(work, "compositor")
        os.makedirs(self.runtime, mode=0o700)
        config = os.path.join(work, "sway.conf")
        with open(config, "w", encoding="ascii") as f:
            f.write(SWAY_CONFIG)
        os.chmod(config, 0o644)
        command = ["sway", "-c", config]
        if os.geteuid() == 0:
            shutil.chown(self.runtime, "nobody", "nogroup")
            os.chmod(work, 0o755)
            command = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + command
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.runtime,
            "XDG_RUNTIME_DIR": self.runtime,
            "WLR_BACKENDS": "headless",
            "WLR_LIBINPUT_NO_DEVICES": "1",
            "WLR_RENDERER": "pixman",
        }
        self.log = open(os.path.join(work, "sway.txt"), "w+")
        self.process = subprocess.Popen(command, env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)

        def sockets():
            if self.process.poll() is not None:
                self.log.seek(0)
                raise Failure(f"sway ended: {self.log.read()[-1500:]}")
            names = os.listdir(self.runtime)
            display = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            return (display[0], ipc[0]) if display and ipc else None
        display, ipc = wait_for("the compositor's sockets", sockets)
        self.display = os.path.join(self.runtime, display)
        self.ipc = os.path.join(self.runtime, ipc)
        self.client_env = {"PATH": env["PATH"], "WAYLAND_DISPLAY": self.display,
                           "XDG_RUNTIME_DIR": self.runtime}
        # The seat has no keyboard of its own, and each wtype brings one for as long as it runs:
        # between two of them the seat would have none, the client would drop its keyboard and
        # could miss the next keys while taking it again. A wtype that only waits keeps one.
        self.keeper = subprocess.Popen(["wtype", "-s", "3600000"], env=self.client_env)

    def windows(self):
        """(name, app_id, focused, rect) of every window the compositor shows."""
        tree = json.loads(subprocess.run(["swaymsg", "-s", self.ipc, "-t", "get_tree"],
                                         check=True, capture_output=True, text=True).stdout)
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append((node.get("name") or "", node.get("app_id"), node.get("focused"),
                              node.get("rect")))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(tree)
        return found

    def type(self, key):
        """Types one key, "ctrl+x" style, on the virtual keyboard."""
        *modifiers, name = key.split("+")
        command = ["wtype"]
        for modifier in modifiers:
            command += ["-M", modifier]
        command += ["-k", name]
        for modifier in modifiers:
            command += ["-m", modifier]
        subprocess.run(command, env=self.client_env, check=True, timeout=5)

    def clipboard(self, mime_type):
        result = subprocess.run(["wl-paste", "--no-newline", "-t", mime_type],
                                env=self.client_env, capture_output=True, timeout=5)
        return result.stdout if result.returncode == 0 else b""

    def close(self):
        self.keeper.kill()
        self.keeper.wait()
        if self.process.poll() is None:
            end_process(self.process)
        self.log.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pelo", required=True)
    parser.add_argument("--pelo-gif", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="pelo-wayland-")
    compositor = None
    pelo = None
    started = time.monotonic()
    try:
        frames = os.path.join(work, "frames")
        painted = json.loads(subprocess.run(
            [args.pelo_gif, "frames", "--background", "%02x%02x%02x" % BACKGROUND_RGB,
             args.sample, frames], check=True, capture_output=True, text=True).stdout)
        composites = [read_png(os.path.join(frames, f"frame-{n:04d}.png"))
                      for n in range(len(painted))]
        last = len(composites) - 1

        compositor = Compositor(work)
        folder = os.path.join(work, "pelo")
        os.makedirs(folder)
        program = os.path.join(folder, "pelo")
        shutil.copy2(args.pelo, program)
        with open(os.path.join(folder, "pelo.ini"), "w", encoding="ascii") as f:
            f.write(settings_text(auto_play=True))
        env = {
            **private_env(folder),
            "WAYLAND_DISPLAY": compositor.display,
            "QT_QPA_PLATFORM": "wayland",
            "LANG": "C.UTF-8",
        }
        log = open(os.path.join(folder, "output.txt"), "w+")
        pelo = subprocess.Popen([program, args.sample], env=env, cwd=folder, stdout=log,
                                stderr=subprocess.STDOUT)

        def output():
            log.seek(0)
            return log.read().strip()

        def main_window():
            if pelo.poll() is not None:
                raise Failure(f"pelo ended with status {pelo.returncode}: {output()[-1500:]}")
            return [w for w in compositor.windows()
                    if w[0].endswith(" - Pelo") and os.path.basename(args.sample) in w[0]
                    and w[2]]
        wait_for("the main window, focused, with the picture's caption", main_window)
        print("PASS  window on Wayland", flush=True)

        # Paused, every step shows its frame: a copy after it holds that frame, pixel for pixel.
        compositor.type("ctrl+p")
        for key, frame in (("End", last), ("ctrl+Left", last - 1), ("Home", 0),
                           ("ctrl+Right", 1), ("ctrl+Right", 2)):
            compositor.type(key)
            expected = composites[frame]
            copied = []

            def probe():
                compositor.type("ctrl+c")
                data = compositor.clipboard("image/png")
                if not data.startswith(b"\x89PNG"):
                    copied.append(None)
                    return False
                path = os.path.join(work, "clip.png")
                with open(path, "wb") as f:
                    f.write(data)
                copied.append(read_png(path))
                got = copied[-1]
                return (got.width, got.height, got.data) == (expected.width, expected.height,
                                                             expected.data)
            try:
                wait_for(f"frame {frame} on the clipboard after {key}", probe, timeout=8,
                         interval=0.3)
            except Failure:
                shown = [index for index, composite in enumerate(composites)
                         if copied and copied[-1] is not None and copied[-1].data == composite.data]
                raise Failure(f"after {key} frame {frame} was expected, the clipboard holds "
                              f"{shown or 'another picture'}")
        gif = compositor.clipboard("image/gif")
        if not gif.startswith(b"GIF8"):
            raise Failure("no image/gif on the clipboard")
        print("PASS  steps and copies on Wayland", flush=True)

        compositor.type("ctrl+q")
        try:
            status = pelo.wait(10)
        except subprocess.TimeoutExpired:
            raise Failure("pelo did not end after Ctrl+Q")
        if status != 0:
            raise Failure(f"pelo ended with status {status}: {output()[-1500:]}")
        # What needs X11 (raising an editor, the screen grab) is not asked for here, and nothing
        # else may complain on Wayland either.
        if output():
            raise Failure(f"pelo wrote on Wayland: {output()[-1500:]}")
        print("PASS  Ctrl+Q ends it quietly", flush=True)
    except (Failure, subprocess.SubprocessError, OSError) as error:
        print(f"FAIL  {error}", flush=True)
        return 1
    finally:
        if pelo is not None and pelo.poll() is None:
            pelo.kill()
            pelo.wait()
        if compositor is not None:
            compositor.close()
        if args.keep:
            print(f"work folder: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
        print(f"ended in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
