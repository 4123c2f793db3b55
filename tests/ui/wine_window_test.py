#!/usr/bin/env python3
"""The Windows launcher's window under Wine on a virtual display of the test's own.

Usage: wine_window_test.py WINE64 LAUNCHER_EXE [SCREENSHOT_PNG]

Starts Xvfb, then the Windows vellomar-launcher.exe under Wine in a Wine prefix of its own,
against a game folder and a launcher.json of its own whose manifest address is a loopback port
nobody listens on. It waits for the window titled "Vellomar Launcher", checks its size, the
header, page and footer fills and the tab buttons (PLAY orange, the other three dark, at the
header's right) in a screenshot, then closes the window with Alt+F4 and expects the program to
end with status 0, having stored nothing in the game folder. The last screenshot is written to
SCREENSHOT_PNG when one is given. Exits 0 when every check holds, 1 otherwise.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 800
HEADER_FILL = 0x101520
FOOTER_FILL = 0x0E121C
PAGE_FILL = 0x0C0F16
TAB_SELECTED = 0xFF8A1C
TAB_OTHER = 0x161B26
TITLE = "Vellomar Launcher"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message, flush=True)
    return condition


class Screenshot:
    def __init__(self, display):
        raw = subprocess.run(["import", "-display", display, "-window", "root", "-depth", "8",
                              "rgb:-"], stdin=subprocess.DEVNULL, capture_output=True,
                             check=True).stdout
        if len(raw) != SCREEN_WIDTH * SCREEN_HEIGHT * 3:
            raise RuntimeError("import gave %d bytes" % len(raw))
        self.raw = raw

    def pixel(self, x, y):
        at = (y * SCREEN_WIDTH + x) * 3
        return (self.raw[at] << 16) | (self.raw[at + 1] << 8) | self.raw[at + 2]

    def save_png(self, path):
        with tempfile.NamedTemporaryFile(suffix=".rgb") as raw_file:
            raw_file.write(self.raw)
            raw_file.flush()
            subprocess.run(["convert", "-size", "%dx%d" % (SCREEN_WIDTH, SCREEN_HEIGHT), "-depth",
                            "8", "rgb:" + raw_file.name, path], check=True)


class Window:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height

    def pixel(self, shot, x, y):
        return shot.pixel(self.x + x, self.y + y)

    def header_height(self, shot):
        y = 0
        while y < self.height and self.pixel(shot, 5, y) == HEADER_FILL:
            y += 1
        return y

    def runs_in_row(self, shot, y, colour, min_length):
        """[begin, end) runs of exactly `colour` along the window's row y."""
        runs, start = [], -1
        for x in range(self.width + 1):
            inside = x < self.width and self.pixel(shot, x, y) == colour
            if inside and start < 0:
                start = x
            if not inside and start >= 0:
                if x - start >= min_length:
                    runs.append((start, x))
                start = -1
        return runs

    def tab_buttons(self, shot):
        """The header's tab buttons left to right, each as (begin, end, fill)."""
        y = self.header_height(shot) // 2 - 13  # above their texts, inside the buttons
        if y < 0:
            return []
        buttons = [(b, e, fill) for fill in (TAB_SELECTED, TAB_OTHER)
                   for (b, e) in self.runs_in_row(shot, y, fill, 60)]
        return sorted(buttons)


def start_display():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT), "-nolisten", "tcp"],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        server.kill()
        server.wait()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


def find_window(display, program, seconds):
    """The launcher window's geometry once it is visible, or None."""
    environment = dict(os.environ, DISPLAY=display)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and program.poll() is None:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE],
                               env=environment, capture_output=True, text=True)
        ids = found.stdout.split()
        if ids:
            shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", ids[0]],
                                   env=environment, capture_output=True, text=True).stdout
            values = dict(line.split("=", 1) for line in shell.split() if "=" in line)
            return ids[0], Window(int(values["X"]), int(values["Y"]), int(values["WIDTH"]),
                                  int(values["HEIGHT"]))
        time.sleep(0.25)
    return None


def first_settled_frame(display, window, seconds):
    """A screenshot once the header and the four tab buttons are on screen (the start check,
    against a port nobody listens on, fails at once), or the last one taken."""
    deadline = time.monotonic() + seconds
    shot = Screenshot(display)
    while time.monotonic() < deadline:
        if (window.pixel(shot, 5, 5) == HEADER_FILL and len(window.tab_buttons(shot)) == 4
                and window.pixel(shot, window.width - 12, window.height // 2) == PAGE_FILL):
            break
        time.sleep(0.2)
        shot = Screenshot(display)
    return shot


def main():
    wine, launcher = sys.argv[1], sys.argv[2]
    screenshot_png = sys.argv[3] if len(sys.argv) > 3 else None
    work = tempfile.mkdtemp(prefix="vellomar-wine-window-")
    bin_dir, game, prefix = (os.path.join(work, name) for name in ("bin", "game", "prefix"))
    os.makedirs(bin_dir)
    os.makedirs(game)
    copy = os.path.join(bin_dir, "vellomar-launcher.exe")
    shutil.copy(launcher, copy)
    with open(os.path.join(bin_dir, "launcher.json"), "w") as config:
        config.write('{"manifest_url": "http://127.0.0.1:1/latest.json", "auto_update": false}')

    environment = {k: v for k, v in os.environ.items()
                   if k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    # Wine's .NET and HTML engines are not needed, and a new prefix would try to fetch them.
    environment.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    xvfb, display = start_display()
    environment["DISPLAY"] = display
    program = None
    try:
        program = subprocess.Popen([wine, copy, "--game-dir", "Z:" + game], cwd=work,
                                   env=environment, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The first start of a new prefix sets it up first.
        found = find_window(display, program, 240)
        if not check(found is not None, "the window did not appear (exit status %s)"
                     % program.poll()):
            return 1
        window_id, window = found
        check(window.width == 1020 and window.height == 680,
              "window size %dx%d, expected 1020x680" % (window.width, window.height))
        shot = first_settled_frame(display, window, 60)
        if screenshot_png:
            shot.save_png(screenshot_png)

        header = window.header_height(shot)
        check(header > 40, "header %d rows high" % header)
        check(window.pixel(shot, 5, 5) == HEADER_FILL,
              "header pixel %06x" % window.pixel(shot, 5, 5))
        check(window.pixel(shot, window.width - 5, header // 2) == HEADER_FILL,
              "header's right end %06x" % window.pixel(shot, window.width - 5, header // 2))
        page = window.pixel(shot, window.width - 12, window.height // 2)
        check(page == PAGE_FILL, "page pixel %06x" % page)
        check(window.pixel(shot, 10, header + 24) == PAGE_FILL,
              "page's top left %06x" % window.pixel(shot, 10, header + 24))
        footer = window.pixel(shot, 5, window.height - 3)
        check(footer == FOOTER_FILL, "footer pixel %06x" % footer)

        buttons = window.tab_buttons(shot)
        fills = [fill for (_, _, fill) in buttons]
        check(fills == [TAB_SELECTED, TAB_OTHER, TAB_OTHER, TAB_OTHER],
              "tab button fills %s" % ["%06x" % fill for fill in fills])
        if len(buttons) == 4:
            widths = [end - begin for (begin, end, _) in buttons]
            check(max(widths) - min(widths) <= 2, "tab button widths %s" % widths)
            # In the header's right half, ending at its right margin.
            check(buttons[0][0] > window.width // 2 and window.width - buttons[-1][1] <= 30,
                  "tab buttons from %d to %d of %d" % (buttons[0][0], buttons[-1][1],
                                                       window.width))

        # Alt+F4 asks the window to close, as its frame's close button would.
        xdo = dict(os.environ, DISPLAY=display)
        subprocess.run(["xdotool", "windowfocus", "--sync", window_id], env=xdo, check=True)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "alt+F4"], env=xdo, check=True)
        try:
            status = program.wait(60)
        except subprocess.TimeoutExpired:
            status = None
        check(status == 0, "exit status after Alt+F4: %s" % status)
        check(sorted(os.listdir(bin_dir)) == ["launcher.json", "vellomar-launcher.exe"],
              "launcher folder holds %s" % sorted(os.listdir(bin_dir)))
        check(os.listdir(game) == [], "game folder holds %s" % os.listdir(game))
    finally:
        if program is not None and program.poll() is None:
            program.kill()
            program.wait()
        # The prefix's own Wine server and whatever still runs in it.
        subprocess.run([os.path.join(os.path.dirname(wine), "wineserver"), "-k"], env=environment,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("%d check(s) failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
