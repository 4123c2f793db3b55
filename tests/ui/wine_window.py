"""The Windows launcher's window under Wine, for the window checks in wine_window_test.py.

A LauncherUnderWine holds one run: a folder of its own with a launcher copy in bin/ beside its
launcher.json, a game folder, a Wine prefix, and an Xvfb display the system picks. It finds
the window, takes screenshots, clicks with xdotool and cleans everything up afterwards.
LoopbackServer runs tests/support/test_server.py (plain http on 127.0.0.1, which the launcher
accepts for this computer).
"""

import json
import os
import shutil
import subprocess
import tempfile
import time

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 800
HEADER_FILL = 0x101520
FOOTER_FILL = 0x0E121C
PAGE_FILL = 0x0C0F16
ORANGE = 0xFF8A1C  # the selected tab, focus outlines, titles
CARD_FILL = 0x161B26  # cards and the other tab buttons
FOCUSED_CARD_FILL = 0x212C40
STATUS_CARD_FILL = 0x141C2C  # the PLAY page's status card
BUSY_FILL = 0x182234  # the busy overlay's box
BUTTON_FILL = 0x3C3C3C  # buttons, check boxes and the progress bar's track
BAR_FILL = 0x005C80  # the progress bar's done part
PLAY_FOCUSED = 0xFFA537
STATUS_TEXT = 0x94D2BD
LABEL_TEXT = 0x8C8C8C  # ImGui's own texts: the progress bar's percentage
TITLE = "Vellomar Launcher"
TESTS_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message, flush=True)
    return condition


def near_colour(pixel, colour, tolerance=60):
    """Close to the colour, as the smoothed edges of text are."""
    return sum(abs(((pixel >> shift) & 0xFF) - ((colour >> shift) & 0xFF))
               for shift in (16, 8, 0)) < tolerance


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
    """The window's place on the screen; every coordinate below is the window's own."""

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
        """[begin, end) runs of exactly `colour` along row y."""
        return self._runs([self.pixel(shot, x, y) for x in range(self.width)], colour, min_length)

    def runs_in_column(self, shot, x, colour, min_length, top=0, bottom=None):
        """[begin, end) runs of exactly `colour` down column x, between top and bottom."""
        bottom = self.height if bottom is None else bottom
        runs = self._runs([self.pixel(shot, x, y) for y in range(top, bottom)], colour,
                          min_length)
        return [(begin + top, end + top) for (begin, end) in runs]

    @staticmethod
    def _runs(pixels, colour, min_length):
        runs, start = [], -1
        for i in range(len(pixels) + 1):
            inside = i < len(pixels) and pixels[i] == colour
            if inside and start < 0:
                start = i
            if not inside and start >= 0:
                if i - start >= min_length:
                    runs.append((start, i))
                start = -1
        return runs

    def count_near(self, shot, left, top, right, bottom, colour, tolerance=60):
        return sum(near_colour(self.pixel(shot, x, y), colour, tolerance)
                   for y in range(top, bottom) for x in range(left, right))

    def tab_buttons(self, shot):
        """The header's tab buttons left to right (PLAY, PROFILES, SETTINGS, UPDATES), each as
        (begin, end, fill): the selected one orange, the others dark."""
        y = self.header_height(shot) // 2 - 13  # above their texts, inside the buttons
        if y < 0:
            return []
        buttons = [(b, e, fill) for fill in (ORANGE, CARD_FILL)
                   for (b, e) in self.runs_in_row(shot, y, fill, 60)]
        return sorted(buttons)

    def rightmost(self, shot, y, colour, min_width=14):
        """The middle of the first run of the colour at least `min_width` wide, from the right
        edge along row y: a button or a check box, not the thin scroll bar."""
        run_end = -1
        for x in range(self.width - 1, self.width // 2, -1):
            hit = self.pixel(shot, x, y) == colour
            if hit and run_end < 0:
                run_end = x
            if not hit and run_end >= 0:
                if run_end - x >= min_width:
                    return (x + 1 + run_end) // 2
                run_end = -1
        return -1

    def status_line_end(self, shot):
        """The rightmost column of the footer's left half drawn in the status line's colour."""
        end = -1
        for y in range(self.height - 40, self.height):
            for x in range(self.width // 2):
                if near_colour(self.pixel(shot, x, y), STATUS_TEXT):
                    end = max(end, x)
        return end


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


def windows_path(path):
    """A Linux path as Wine shows it to Windows programs."""
    return "Z:" + path.replace("/", "\\")


class LoopbackServer:
    """tests/support/test_server.py with the given routes (its ROUTE members), logging each
    request; stops with the run that owns it."""

    def __init__(self, folder, name, routes):
        self.log = os.path.join(folder, name + "-requests.log")
        config = os.path.join(folder, name + "-server.json")
        with open(config, "w") as out:
            json.dump({"routes": routes, "log": self.log}, out)
        self.process = subprocess.Popen(
            ["python3", os.path.join(TESTS_DIR, "support", "test_server.py"), config],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline())

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def requests(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as log:
            return [json.loads(line)["path"] for line in log]

    def stop(self):
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()


class LauncherUnderWine:
    def __init__(self, wine, launcher, name, screenshots=None):
        self.wine = wine
        self.name = name
        self.screenshots = screenshots
        self.work = tempfile.mkdtemp(prefix="vellomar-wine-%s-" % name)
        self.bin, self.game, self.prefix = (os.path.join(self.work, part)
                                            for part in ("bin", "game", "prefix"))
        os.makedirs(self.bin)
        os.makedirs(self.game)
        self.launcher = os.path.join(self.bin, "vellomar-launcher.exe")
        shutil.copy(launcher, self.launcher)
        self.servers = []
        self.program = None
        self.xvfb = None
        self.window_id = None
        self.window = None
        self.output_path = os.path.join(self.work, "output.txt")
        self.environment = {k: v for k, v in os.environ.items()
                            if k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        # Wine's .NET and HTML engines are not needed, and a new prefix would try to fetch them.
        self.environment.update(WINEPREFIX=self.prefix, WINEDEBUG="-all",
                                WINEDLLOVERRIDES="mscoree,mshtml=")

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        # The prefix's own Wine server and whatever still runs in it.
        subprocess.run([os.path.join(os.path.dirname(self.wine), "wineserver"), "-k"],
                       env=self.environment, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        for server in self.servers:
            server.stop()
        if self.xvfb is not None:
            self.xvfb.terminate()
            self.xvfb.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    def serve(self, routes):
        server = LoopbackServer(self.work, "server%d" % len(self.servers), routes)
        self.servers.append(server)
        return server

    def write_prefs(self, manifest_url, auto_update=False):
        with open(os.path.join(self.bin, "launcher.json"), "w") as prefs:
            json.dump({"manifest_url": manifest_url, "auto_update": auto_update}, prefs)

    def start(self, environment=None):
        """Starts the launcher against the game folder and waits for its window (the first
        start in a new prefix sets the prefix up first). Its standard output and error go to
        a file of the run's own, which `output` reads."""
        self.xvfb, self.display = start_display()
        self.environment["DISPLAY"] = self.display
        # The prefix is made first, so that Wine's own messages about it stay out of the
        # launcher's output.
        subprocess.run([self.wine, "wineboot", "--init"], env=self.environment,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=240)
        self.environment.update(environment or {})
        with open(self.output_path, "wb") as output:
            self.program = subprocess.Popen(
                [self.wine, self.launcher, "--game-dir", windows_path(self.game)], cwd=self.work,
                env=self.environment, stdin=subprocess.DEVNULL, stdout=output, stderr=output)
        deadline = time.monotonic() + 240
        while time.monotonic() < deadline and self.program.poll() is None:
            found = self.xdotool(["search", "--onlyvisible", "--name", "^%s$" % TITLE],
                                 check=False).split()
            if found:
                self.window_id = found[0]
                shell = self.xdotool(["getwindowgeometry", "--shell", self.window_id])
                values = dict(line.split("=", 1) for line in shell.split() if "=" in line)
                self.window = Window(int(values["X"]), int(values["Y"]), int(values["WIDTH"]),
                                     int(values["HEIGHT"]))
                return True
            time.sleep(0.25)
        return check(False, "the window did not appear (exit status %s)" % self.program.poll())

    def output(self):
        with open(self.output_path, "rb") as output:
            return output.read().decode(errors="replace")

    def xdotool(self, arguments, check=True):
        return subprocess.run(["xdotool"] + arguments, env=dict(os.environ, DISPLAY=self.display),
                              capture_output=True, text=True, check=check).stdout

    def screenshot(self):
        return Screenshot(self.display)

    def save(self, shot, label):
        """Keeps the screenshot as a PNG when screenshots were asked for."""
        if self.screenshots:
            os.makedirs(self.screenshots, exist_ok=True)
            shot.save_png(os.path.join(self.screenshots, "%s-%s.png" % (self.name, label)))

    def wait_for(self, ready, seconds=60):
        """Screenshots until one satisfies `ready` or time runs out; gives the last one."""
        deadline = time.monotonic() + seconds
        shot = self.screenshot()
        while not ready(shot) and time.monotonic() < deadline:
            time.sleep(0.15)
            shot = self.screenshot()
        return shot

    def settled(self, shot):
        """The header and the four tab buttons are drawn and no job runs: the PLAY page's
        status card (or another page's fill) stands at the page's top right."""
        window = self.window
        if window.pixel(shot, 5, 5) != HEADER_FILL or len(window.tab_buttons(shot)) != 4:
            return False
        header = window.header_height(shot)
        return window.pixel(shot, window.width - 60, header + 24) != BUSY_FILL

    def click(self, x, y):
        """Moves the pointer to the window's point, clicks there a few frames later (as a hand
        would), then takes the pointer off the window."""
        self.xdotool(["mousemove", str(self.window.x + x), str(self.window.y + y), "sleep", "0.15",
                      "click", "1", "sleep", "0.15", "mousemove", "0", "0"])

    def open_tab(self, index):
        """Clicks tab button `index` (0 PLAY .. 3 UPDATES); gives the screenshot in which it
        has turned orange, or None."""
        shot = self.screenshot()
        buttons = self.window.tab_buttons(shot)
        if not check(len(buttons) == 4, "%d tab buttons before opening tab %d"
                     % (len(buttons), index)):
            return None
        begin, end, _ = buttons[index]
        header = self.window.header_height(shot)
        self.click((begin + end) // 2, header // 2)
        return self.wait_for_tab(index)

    def wait_for_tab(self, index):
        """Gives the screenshot in which tab button `index` alone has turned orange, or None."""

        def opened(shot):
            fills = [fill for (_, _, fill) in self.window.tab_buttons(shot)]
            return fills == [ORANGE if i == index else CARD_FILL for i in range(4)]

        if not check(opened(self.wait_for(opened, 30)), "tab %d did not turn orange" % index):
            return None
        return self.at_rest(self.screenshot())

    def at_rest(self, shot, seconds=10):
        """The first of two screenshots in a row that are the same, starting from `shot`: a page's
        framed boxes start one line high in its first frame and take their content's height in
        the next, so positions read from an earlier frame can be off. After `seconds`, the last
        one."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            time.sleep(0.15)
            again = self.screenshot()
            if again.raw == shot.raw:
                break
            shot = again
        return shot

    def take_keyboard(self):
        """Without a window manager nobody gives the window the keyboard: this does, and makes
        sure it took."""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            self.xdotool(["windowfocus", self.window_id], check=False)
            if self.xdotool(["getwindowfocus"], check=False).strip() == self.window_id:
                return True
            time.sleep(0.1)
        return check(False, "the window did not take the keyboard")

    def keys(self, names):
        """Presses and releases the keys (xdotool's names) one after another, as a hand
        would."""
        self.xdotool(["key", "--delay", "120"] + names)

    def close_with_alt_f4(self):
        """Alt+F4 asks the window to close, as its frame's close button would; gives the exit
        status or None."""
        self.xdotool(["windowfocus", "--sync", self.window_id])
        self.xdotool(["key", "--clearmodifiers", "alt+F4"])
        return self.wait_exit(60)

    def wait_exit(self, seconds):
        try:
            return self.program.wait(seconds)
        except subprocess.TimeoutExpired:
            return None


def wait_for_file(path, seconds=20, ready=None):
    """Whether the file exists (and `ready(path)` holds) within the time."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if os.path.exists(path) and (ready is None or ready(path)):
            return True
        time.sleep(0.1)
    return os.path.exists(path) and (ready is None or ready(path))


def read_bytes(path):
    with open(path, "rb") as source:
        return source.read()


def names_in(folder):
    return sorted(os.listdir(folder))
