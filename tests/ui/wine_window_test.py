#!/usr/bin/env python3
"""The Windows launcher's window under Wine, on a virtual display and in a Wine prefix of each
scenario's own, driven with xdotool and read back from screenshots.

Usage: wine_window_test.py SCENARIO WINE64 LAUNCHER_EXE [--fake-game EXE]
                           [--record-arguments EXE] [--screenshots FOLDER]

Scenarios:
  frame            size, fills and tab buttons against a manifest port nobody listens on;
                   Alt+F4 closes it with status 0 and nothing stored
  pages            each tab shows its page; a SETTINGS arrow rewrites config.ini, the UPDATES
                   check box launcher.json; PLAY starts the game (the fake_game program) with
                   the active slot and its name, and the window closes with status 0
  busy             the busy overlay with its progress bar while the manifest server is slow,
                   then the check's result
  runtime_update   Install Update on UPDATES downloads a runtime archive slowly (the overlay
                   shows the download), then installs it into the game folder
  launcher_update  Install Update on UPDATES swaps in a new launcher build (the
                   record_arguments program); the window closes and the new build starts once
                   with the same arguments
  launcher_update_unstartable  the same with a new build Windows cannot start (a DLL): the
                   update stays, the window closes with status 1 and says why on its error output
  close_during_download  Alt+F4 while an armed runtime update downloads ends the program at
                   once with status 0, leaving no part of the runtime installed
  play_after_update  PLAY with Auto-Update switched on (its check box on PLAY) and a runtime
                   update known installs the update first, then starts the game
  keyboard         key presses alone: E / Page Down and Q / Page Up switch pages, Right on
                   SETTINGS rewrites config.ini, F5 starts the game and the window closes
Screenshots are kept as PNGs in FOLDER when one is given. Exits 0 when every check holds.
"""

import argparse
import configparser
import hashlib
import io
import json
import os
import random
import shutil
import struct
import sys
import time
import zipfile

from wine_window import (BAR_FILL, BUSY_FILL, BUTTON_FILL, CARD_FILL, FOCUSED_CARD_FILL,
                         FOOTER_FILL, HEADER_FILL, LABEL_TEXT, ORANGE, PAGE_FILL, PLAY_FOCUSED,
                         STATUS_CARD_FILL, LauncherUnderWine, check, failures, names_in,
                         read_bytes, wait_for_file, windows_path)

DEAD_URL = "http://127.0.0.1:1/r.zip"  # a port nobody listens on
PLAYER_NAME = 'Kim "K\\" Lee\\'


def manifest(runtime_url, runtime_sha256="", launcher=None, changelog="",
             runtime_version="2.0.0"):
    return json.dumps({"schema": 1, "updated_at": "2026-12-01T00:00:00Z",
                       "changelog": changelog,
                       "launcher": {"linux_x64": launcher, "windows_x64": launcher},
                       "runtime": {"version": runtime_version, "url": runtime_url,
                                   "sha256": runtime_sha256}})


def read_ini(path):
    ini = configparser.ConfigParser(interpolation=None)
    ini.optionxform = str  # keys keep their case
    ini.read(path, encoding="utf-8")
    return ini


def ini_value(path, section, key):
    if not os.path.exists(path):
        return None
    return read_ini(path).get(section, key, fallback=None)


def first_settled(run):
    """The first settled screenshot whose layout has come to rest."""
    shot = run.wait_for(run.settled)
    check(run.settled(shot), "the window never settled (header, tabs, no overlay)")
    shot = run.at_rest(shot)
    check(run.settled(shot), "the window did not stay settled (header, tabs, no overlay)")
    return shot


def install_fake_game(run, options):
    """The game stand-in as the game's executable, set to end at once with status 0."""
    shutil.copy(options.fake_game, os.path.join(run.game, "Burnout_PC.exe"))
    with open(os.path.join(run.game, "fake-game.cfg"), "w") as cfg:
        cfg.write("0\n\n")


def check_game_run(run, arguments):
    """The game stand-in recorded one start with exactly these arguments, in the game
    folder."""
    record = os.path.join(run.game, "game-run.txt")
    if check(wait_for_file(record, 10), "the game did not start"):
        lines = read_bytes(record).decode().split("\n")
        count = int(lines[0])
        check(lines[1:1 + count] == arguments, "the game's arguments: %s" % lines[1:1 + count])
        check(lines[1 + count] == windows_path(run.game),
              "the game's working folder: %s" % lines[1 + count])


def progress_bar(run, shot):
    """The busy overlay's progress bar as (row, begin, done end, end), or None: its track is
    the button fill, its done part the bar fill, on one row inside the busy box."""
    window = run.window
    header = window.header_height(shot)
    box = window.runs_in_column(shot, window.width - 60, BUSY_FILL, 5, header)
    if not box:
        return None
    # The bar crosses the box's fill, so the box shows as runs above and below it.
    for y in range(box[0][0], box[-1][1]):
        track = window.runs_in_row(shot, y, BUTTON_FILL, 4)
        done = window.runs_in_row(shot, y, BAR_FILL, 1)
        if track and track[-1][1] - (done[0][0] if done else track[0][0]) > 300:
            begin = done[0][0] if done else track[0][0]
            return y, begin, done[0][1] if done else begin, track[-1][1]
    return None


def check_busy_overlay(run, shot, label, low, high):
    """The overlay at the top of the page: its box, its blue progress text, and a bar whose done
    part is between `low` and `high` of it, with the percentage written right after it."""
    window = run.window
    header = window.header_height(shot)
    check(window.pixel(shot, window.width - 60, header + 24) == BUSY_FILL,
          "%s: no busy box at the top of the page" % label)
    bar = progress_bar(run, shot)
    if not check(bar is not None, "%s: no progress bar in the busy box" % label):
        return
    row, begin, done_end, end = bar
    fraction = (done_end - begin) / (end - begin)
    check(low <= fraction <= high, "%s: progress bar %.2f done, expected %.2f to %.2f"
          % (label, fraction, low, high))
    check(window.count_near(shot, 24, header + 10, 600, row - 4, 0x38BDF8, 40) > 20,
          "%s: no blue progress text above the bar" % label)
    # ImGui writes the percentage just after the done part, in the text colour.
    caption = window.count_near(shot, done_end, row, min(done_end + 60, end), row + 18,
                                LABEL_TEXT, 40)
    check(caption > 10, "%s: no percentage beside the bar's done part" % label)


def check_download_in_overlay(run, label):
    """Waits until the overlay's bar is a tenth done, then checks the overlay: the download runs
    from 5 % to 75 % of the bar."""
    def downloading(shot):
        bar = progress_bar(run, shot)
        return bar is not None and bar[2] - bar[1] > 0.1 * (bar[3] - bar[1])

    during = run.wait_for(downloading, 30)
    run.save(during, "download")
    check_busy_overlay(run, during, label, 0.05, 0.75)


def scenario_frame(run, options):
    run.write_prefs("http://127.0.0.1:1/latest.json")
    if not run.start():
        return
    window = run.window
    check(window.width == 1020 and window.height == 680,
          "window size %dx%d, expected 1020x680" % (window.width, window.height))
    shot = first_settled(run)
    run.save(shot, "first")

    header = window.header_height(shot)
    check(header > 40, "header %d rows high" % header)
    check(window.pixel(shot, 5, 5) == HEADER_FILL, "header pixel %06x" % window.pixel(shot, 5, 5))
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
    check(fills == [ORANGE, CARD_FILL, CARD_FILL, CARD_FILL],
          "tab button fills %s" % ["%06x" % fill for fill in fills])
    if len(buttons) == 4:
        widths = [end - begin for (begin, end, _) in buttons]
        check(max(widths) - min(widths) <= 2, "tab button widths %s" % widths)
        # In the header's right half, ending at its right margin.
        check(buttons[0][0] > window.width // 2 and window.width - buttons[-1][1] <= 30,
              "tab buttons from %d to %d of %d" % (buttons[0][0], buttons[-1][1], window.width))

    status = run.close_with_alt_f4()
    check(status == 0, "exit status after Alt+F4: %s" % status)
    check(names_in(run.bin) == ["launcher.json", "vellomar-launcher.exe"],
          "launcher folder holds %s" % names_in(run.bin))
    check(names_in(run.game) == [], "game folder holds %s" % names_in(run.game))


def check_play_page(run, shot):
    """The status card, the focused PLAY button as wide as the page, then four row cards, the
    first with the active slot in orange at its right end. Gives the PLAY button's rows."""
    window = run.window
    header = window.header_height(shot)
    check(window.pixel(shot, window.width - 60, header + 24) == STATUS_CARD_FILL,
          "PLAY: no status card at the top of the page")
    button = window.runs_in_column(shot, 60, PLAY_FOCUSED, 20)
    if not check(len(button) == 1, "PLAY: %d focused PLAY buttons" % len(button)):
        return None
    check(abs((button[0][1] - button[0][0]) - (58 - 2 * 3)) <= 2,
          "PLAY: the PLAY button is %d high inside its outline" % (button[0][1] - button[0][0]))
    across = window.runs_in_row(shot, button[0][0] + 4, PLAY_FOCUSED, 20)
    check(across and abs(across[0][0] - 27) <= 2 and abs(across[-1][1] - (window.width - 27)) <= 2,
          "PLAY: the PLAY button spans %s" % across)
    rows = window.runs_in_column(shot, 30, CARD_FILL, 15, button[0][1])
    if check(len(rows) == 4, "PLAY: %d row cards below the button" % len(rows)):
        top, bottom = rows[0]
        check(window.count_near(shot, window.width // 2, top, window.width - 24, bottom, ORANGE)
              > 0, "PLAY: the slot row shows no orange value")
        check(window.count_near(shot, 24, top, window.width // 2, bottom, ORANGE) == 0,
              "PLAY: orange on the slot row's left half")
    return button[0]


def scenario_pages(run, options):
    server = run.serve({"/latest.json": {"body": manifest(
        DEAD_URL, changelog="Night reflections fixed on Big Surf Island.",
        runtime_version="2.1.0")}})
    run.write_prefs(server.url("/latest.json"))
    # The game stand-in, slot 3 active with a save and a name with a space, quotes and
    # backslashes, which the command line for the game must carry through unchanged.
    install_fake_game(run, options)
    with open(os.path.join(run.game, "config.ini"), "w", newline="") as ini:
        ini.write("[Profile]\r\nSaveSlot=3\r\n")
    slot = os.path.join(run.game, "Memcard", "Slot3")
    os.makedirs(slot)
    with open(os.path.join(slot, "Profile.sav"), "wb") as save:
        save.write(b"s" * 4096)
    with open(os.path.join(slot, "slot.ini"), "w", newline="") as ini:
        ini.write("[Slot]\r\nId=3\r\nLicenseName=%s\r\n" % PLAYER_NAME)
    if not run.start():
        return
    window = run.window
    middle_x = window.width // 2
    play = first_settled(run)
    run.save(play, "play")
    check_play_page(run, play)

    # PROFILES: eight cards, the first focused; slot 3's heading is the only orange one.
    profiles = run.open_tab(1)
    if profiles is not None:
        run.save(profiles, "profiles")
        focused = window.runs_in_column(profiles, 30, FOCUSED_CARD_FILL, 15)
        cards = window.runs_in_column(profiles, 30, CARD_FILL, 15)
        if check(len(focused) == 1 and len(cards) == 7,
                 "PROFILES: %d focused and %d plain cards" % (len(focused), len(cards))):
            check(focused[0][1] < cards[0][0], "PROFILES: the focused card is not the first")
            for i, (top, bottom) in enumerate(cards):
                orange = window.count_near(profiles, 30, top + 3, 120, bottom - 3, ORANGE) > 0
                check(orange == (i == 1), "PROFILES: card of slot %d %s an orange heading"
                      % (i + 2, "has" if orange else "lacks"))

    # SETTINGS: the orange title, the focused first card, plain cards below; its ▶ (the
    # button nearest the card's right end) steps the FSR mode into config.ini.
    settings = run.open_tab(2)
    if settings is not None:
        run.save(settings, "settings")
        header = window.header_height(settings)
        check(window.count_near(settings, 24, header + 14, 300, header + 40, ORANGE, 30) > 50,
              "SETTINGS: no orange title")
        outlines = window.runs_in_column(settings, middle_x, ORANGE, 1, header)
        plain = window.runs_in_column(settings, middle_x, CARD_FILL, 1, header,
                                      window.height - 40)
        if check(len(outlines) == 2 and len(plain) >= 8,
                 "SETTINGS: %d outline rows and %d plain cards" % (len(outlines), len(plain))):
            first_card = outlines[0][0]
            check(window.pixel(settings, middle_x, first_card + 10) == FOCUSED_CARD_FILL,
                  "SETTINGS: the first card is not lit")
            pitch = plain[1][0] - plain[0][0]
            check(35 < pitch < 60, "SETTINGS: cards %d apart" % pitch)
            forward, middle = -1, first_card + (plain[0][0] - first_card) // 2
            for y in range(middle - 10, middle + 6):
                forward = window.rightmost(settings, y, BUTTON_FILL)
                if forward > 0:
                    middle = y
                    break
            if check(forward > 0, "SETTINGS: no arrow button on the first card"):
                run.click(forward, middle)
                config = os.path.join(run.game, "config.ini")
                wait_for_file(config, 20,
                              lambda path: ini_value(path, "Graphics", "FsrMode") is not None)
                check(ini_value(config, "Graphics", "FsrMode") == "1",
                      "SETTINGS: FsrMode after ▶ is %s" % ini_value(config, "Graphics", "FsrMode"))

    # UPDATES: the status card with the latest runtime in blue and the notes, the focused check
    # card, two plain cards and the help card; the check box saves launcher.json.
    updates = run.open_tab(3)
    if updates is not None:
        run.save(updates, "updates")
        header = window.header_height(updates)
        plain = window.runs_in_column(updates, middle_x, CARD_FILL, 1, header,
                                      window.height - 40)
        focused = window.runs_in_column(updates, middle_x, ORANGE, 1, header, window.height - 40)
        help_card = window.runs_in_column(updates, middle_x, 0x121621, 1, header)
        if check(len(plain) == 3 and len(focused) == 2 and len(help_card) == 1,
                 "UPDATES: %d plain cards, %d outline rows, %d help cards"
                 % (len(plain), len(focused), len(help_card))):
            status_card = plain[0][0]
            check(status_card < focused[0][0] < plain[1][0] and help_card[0][0] > plain[2][0],
                  "UPDATES: cards out of order")
            blue = window.count_near(updates, 24, status_card, 600, focused[0][0], 0x38BDF8, 40)
            notes = window.count_near(updates, 24, status_card, 600, focused[0][0], 0xBEC8DC, 40)
            check(blue > 20 and notes > 20, "UPDATES: latest-runtime line %d px, notes %d px"
                  % (blue, notes))
            row = plain[2][0] + 18
            box = window.rightmost(updates, row, BUTTON_FILL, 10)
            if check(box > 0, "UPDATES: no check box on the direct-boot card"):
                run.click(box, row)
                prefs = os.path.join(run.bin, "launcher.json")

                def skips(path):
                    return json.load(open(path)).get("skip_launcher") is True

                check(wait_for_file(prefs, 20, skips), "UPDATES: the check box did not save")
                check(json.load(open(prefs)).get("manifest_url") == server.url("/latest.json"),
                      "UPDATES: launcher.json lost its manifest address")

    # Back to PLAY and press the button: the game starts with slot 3 and its name, the
    # settings are saved first, and the window closes.
    if run.open_tab(0) is None:
        return
    back = run.wait_for(lambda shot: len(window.runs_in_column(shot, 60, PLAY_FOCUSED, 20)) == 1)
    button = window.runs_in_column(back, 60, PLAY_FOCUSED, 20)
    if not check(len(button) == 1, "PLAY again: %d focused PLAY buttons" % len(button)):
        return
    run.click(middle_x, (button[0][0] + button[0][1]) // 2)
    status = run.wait_exit(30)
    check(status == 0, "exit status after PLAY: %s" % status)
    check_game_run(run, ["--save-slot", "3", "--player-name", PLAYER_NAME])
    config = os.path.join(run.game, "config.ini")
    check(ini_value(config, "Profile", "SaveSlot") == "3" and
          ini_value(config, "Graphics", "FsrMode") == "1",
          "config.ini after PLAY: %r" % read_bytes(config))


def scenario_busy(run, options):
    # The manifest answers after a pause long enough for a slow Wine start to show the
    # window first, so the check is seen running.
    server = run.serve({"/latest.json": {"body": manifest(DEAD_URL), "stall_headers": 15}})
    run.write_prefs(server.url("/latest.json"))
    if not run.start():
        return
    window = run.window

    def busy(shot):
        return (window.pixel(shot, 5, 5) == HEADER_FILL and
                progress_bar(run, shot) is not None)

    first = run.wait_for(busy, 30)
    run.save(first, "overlay")
    # The check runs at 20 %.
    check_busy_overlay(run, first, "update check", 0.17, 0.23)
    ready_end = window.status_line_end(first)
    check(ready_end > 0, "no status line while the check runs")

    # The answer ends the overlay and replaces the start text with a longer one.
    last = first_settled(run)
    time.sleep(0.3)
    last = run.screenshot()
    run.save(last, "result")
    header = window.header_height(last)
    check(window.pixel(last, window.width - 60, header + 24) == STATUS_CARD_FILL,
          "no status card where the busy box stood")
    check(server.requests() == ["/latest.json"], "requests: %s" % server.requests())
    check(window.status_line_end(last) > ready_end + 20,
          "the status line did not grow (%d, then %d)" % (ready_end, window.status_line_end(last)))
    status = run.close_with_alt_f4()
    check(status == 0, "exit status after Alt+F4: %s" % status)
    check(names_in(run.bin) == ["launcher.json", "vellomar-launcher.exe"],
          "launcher folder holds %s" % names_in(run.bin))
    check(names_in(run.game) == [], "game folder holds %s" % names_in(run.game))


def runtime_archive(with_game=True):
    """A runtime archive as {name: bytes} and its bytes: one entry stored, the rest
    compressed, in folders; with a stand-in for the game's executable unless the test has
    put the game stand-in there."""
    generator = random.Random(7)
    entries = {
        "bin/game.dll": b"runtime library " * 20000,
        "data/assets.bin": generator.randbytes(700 * 1024),
        "README": b"Vellomar runtime 2.0.0\r\n",
    }
    if with_game:
        entries["Burnout_PC.exe"] = b"MZ" + generator.randbytes(64 * 1024)
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for name, data in entries.items():
            method = zipfile.ZIP_STORED if name.endswith(".bin") else zipfile.ZIP_DEFLATED
            archive.writestr(zipfile.ZipInfo(name, (2024, 5, 6, 7, 8, 10)), data, method)
    return entries, out.getvalue()


def serve_runtime_update(run, with_game=True):
    """Serves a runtime archive slowly (32 KiB every 0.2 s: about five seconds of download to
    see) and a manifest naming it, and points the launcher at that manifest. Gives the
    archive's entries, its digest and the server sending it."""
    entries, archive = runtime_archive(with_game)
    digest = hashlib.sha256(archive).hexdigest()
    served = os.path.join(run.work, "runtime.zip")
    with open(served, "wb") as out:
        out.write(archive)
    files = run.serve({"/runtime.zip": {"body_file": served, "chunk_size": 32768,
                                        "delay": 0.2}})
    server = run.serve({"/latest.json": {"body": manifest(files.url("/runtime.zip"), digest)}})
    run.write_prefs(server.url("/latest.json"))
    return entries, digest, files


def open_install_button(run):
    """Opens UPDATES and gives the Install Update button's point, or None."""
    updates = run.open_tab(3)
    if updates is None:
        return None
    window = run.window
    header = window.header_height(updates)
    plain = window.runs_in_column(updates, window.width // 2, CARD_FILL, 1, header,
                                  window.height - 40)
    if not check(len(plain) == 3, "UPDATES: %d plain cards" % len(plain)):
        return None
    # The install card is the second plain one; its button is the control at its right end,
    # found on a row above its text where the button's fill runs whole.
    top, bottom = plain[1][0], plain[1][0] + 38
    for y in range(top, bottom):
        button = window.rightmost(updates, y, BUTTON_FILL, 40)
        if button > 0:
            return button, (top + bottom) // 2
    check(False, "UPDATES: no Install Update button")
    return None


def start_and_install_update(run, environment=None):
    """Starts the launcher, waits for its first check to settle and clicks Install Update on
    UPDATES; False when any step failed (the failure is already reported)."""
    if not run.start(environment):
        return False
    first_settled(run)
    found = open_install_button(run)
    if found is None:
        return False
    run.click(*found)
    return True


def scenario_runtime_update(run, options):
    entries, digest, files = serve_runtime_update(run)
    if not start_and_install_update(run):
        return
    window = run.window
    check_download_in_overlay(run, "runtime download")

    after = run.wait_for(run.settled, 60)
    time.sleep(0.3)
    after = run.screenshot()
    run.save(after, "installed")
    check(run.settled(after), "the overlay did not end")
    check(window.count_near(after, 0, window.height - 40, window.width // 2, window.height,
                            0xF87171, 40) == 0, "the status line shows an error")
    for name, data in entries.items():
        path = os.path.join(run.game, *name.split("/"))
        check(os.path.exists(path) and read_bytes(path) == data,
              "%s not installed as served" % name)
    state_path = os.path.join(run.game, ".vellomar-runtime.json")
    if check(os.path.exists(state_path), "no runtime state recorded"):
        state = json.load(open(state_path))
        check(state.get("version") == "2.0.0" and state.get("sha256") == digest,
              "runtime state %s" % state)
    # The update's lock file stays.
    check(names_in(run.game) == sorted([".vellomar-runtime-update.lock", ".vellomar-runtime.json",
                                        "Burnout_PC.exe", "README", "bin", "data"]),
          "game folder holds %s" % names_in(run.game))
    check(files.requests() == ["/runtime.zip"], "archive requests: %s" % files.requests())
    status = run.close_with_alt_f4()
    check(status == 0, "exit status after Alt+F4: %s" % status)


def scenario_launcher_update(run, options):
    run_launcher_update(run, read_bytes(options.record_arguments), True)


def scenario_launcher_update_unstartable(run, options):
    run_launcher_update(run, unstartable_program(options.record_arguments), False)


def unstartable_program(path):
    """A PE32+ image for x64, which the launcher takes for a program, that Windows refuses to
    start: the record_arguments program marked as a DLL."""
    image = bytearray(read_bytes(path))
    header = struct.unpack_from("<I", image, 0x3C)[0]
    image[header + 23] |= 0x20  # IMAGE_FILE_DLL (0x2000), high byte of the characteristics
    return bytes(image)


def run_launcher_update(run, new_build, startable):
    """Install Update with a new build on offer: it is swapped in and the window closes; a
    startable build then runs once with the same arguments, while one Windows cannot start
    leaves the update in place, an error line, and status 1."""
    original = read_bytes(run.launcher)
    digest = hashlib.sha256(new_build).hexdigest()
    served = os.path.join(run.work, "new-launcher.exe")
    with open(served, "wb") as out:
        out.write(new_build)
    files = run.serve({"/new-launcher.exe": {"body_file": served}})
    launcher = {"version": "9.9.9", "url": files.url("/new-launcher.exe"), "sha256": digest}
    server = run.serve({"/latest.json": {"body": manifest(DEAD_URL, launcher=launcher)}})
    run.write_prefs(server.url("/latest.json"))
    record = os.path.join(run.work, "record")
    if not start_and_install_update(run, {"RECORD_TO": windows_path(record),
                                          "RECORD_SAYS": "started with {n}"}):
        return
    # The window closes by itself once the new build is in place.
    status = run.wait_exit(60)
    check(status == (0 if startable else 1), "exit status after the launcher update: %s" % status)
    check(names_in(run.bin) == [".vellomar-launcher-update.lock", "launcher.json",
                                "vellomar-launcher.exe", "vellomar-launcher.old.exe"],
          "launcher folder holds %s" % names_in(run.bin))
    check(read_bytes(run.launcher) == new_build, "the new build is not in place")
    backup = os.path.join(run.bin, "vellomar-launcher.old.exe")
    check(os.path.exists(backup) and read_bytes(backup) == original, "the old build is not kept")
    if not startable:
        time.sleep(0.5)
        check(not os.path.exists(record), "something recorded a start")
        lines = run.output().splitlines()
        check(len(lines) == 1 and lines[0].startswith(
            "[vellomar] The launcher update was installed, but the new launcher could not be "
            "started: ") and lines[0].endswith(" (os error 193)") and "%1" not in lines[0],
              "output: %r" % run.output())
    elif check(wait_for_file(record, 10), "the new build did not start"):
        time.sleep(0.5)  # a second start would have written by now
        arguments = read_bytes(record).decode().split("\0")
        check(arguments == ["--game-dir", windows_path(run.game), ""],
              "the new build's arguments: %s" % arguments)
        # It says so once on the output it inherited; the window itself printed nothing.
        check(run.output() == "started with 2\n", "output: %r" % run.output())
    check(names_in(run.game) == [], "game folder holds %s" % names_in(run.game))


def scenario_play_after_update(run, options):
    """PLAY with Auto-Update switched on and a runtime update known: the update installs
    first, then the game starts and the window closes."""
    entries, _, _ = serve_runtime_update(run, with_game=False)
    install_fake_game(run, options)
    if not run.start():
        return
    window = run.window
    play = first_settled(run)
    button = check_play_page(run, play)
    if button is None:
        return
    # The Auto-Update check box, the control at the right end of the third row card.
    rows = window.runs_in_column(play, 30, CARD_FILL, 15, button[1])
    top, bottom = rows[2]
    box = window.rightmost(play, (top + bottom) // 2, BUTTON_FILL, 10)
    if not check(box > 0, "PLAY: no Auto-Update check box"):
        return
    run.click(box, (top + bottom) // 2)
    prefs = os.path.join(run.bin, "launcher.json")
    if not check(wait_for_file(prefs, 20, lambda path: json.load(open(path))["auto_update"]),
                 "the Auto-Update check box did not save"):
        return
    run.click(window.width // 2, (button[0] + button[1]) // 2)

    check_download_in_overlay(run, "runtime download before the game")
    record = os.path.join(run.game, "game-run.txt")
    check(not os.path.exists(record), "the game started before the update ended")
    status = run.wait_exit(60)
    if not check(status == 0, "exit status after PLAY: %s" % status):
        run.save(run.screenshot(), "not-closed")
    check(read_bytes(os.path.join(run.game, "README")) == entries["README"],
          "the runtime was not installed")
    check_game_run(run, ["--save-slot", "1"])


def switch_pages_with_keys(run, presses):
    """Presses each (key, tab) key and waits for that tab button alone to turn orange."""
    for key, tab in presses:
        run.keys([key])
        shot = run.wait_for_tab(tab)
        if shot is None:
            run.save(run.screenshot(), "after-" + key)
            return False
        run.save(shot, "%s-tab%d" % (key, tab))
    return True


def scenario_keyboard(run, options):
    """The window driven by key presses alone: pages, a setting stepped, the game started."""
    run.write_prefs("http://127.0.0.1:1/latest.json")
    install_fake_game(run, options)
    config = os.path.join(run.game, "config.ini")
    with open(config, "w", newline="") as ini:
        ini.write("[Profile]\r\nSaveSlot=3\r\n")
    if not run.start():
        return
    first_settled(run)
    if not run.take_keyboard():
        return
    # E and Page Down page forward to SETTINGS; each press lights its tab button alone.
    if not switch_pages_with_keys(run, (("e", 1), ("Page_Down", 2))):
        return
    # The first row (FSR mode) has the focus: Right steps it and saves at once.
    run.keys(["Right"])
    check(wait_for_file(config, 20, lambda path: ini_value(path, "Graphics", "FsrMode") == "1"),
          "SETTINGS: FsrMode after Right is %s" % ini_value(config, "Graphics", "FsrMode"))
    # Q and Page Up back to PLAY.
    if not switch_pages_with_keys(run, (("q", 1), ("Page_Up", 0))):
        return
    # F5 starts the game with the active slot; the window closes.
    run.keys(["F5"])
    status = run.wait_exit(30)
    if not check(status == 0, "exit status after F5: %s" % status):
        run.save(run.screenshot(), "not-closed")
    check_game_run(run, ["--save-slot", "3"])
    check(ini_value(config, "Profile", "SaveSlot") == "3" and
          ini_value(config, "Graphics", "FsrMode") == "1",
          "config.ini after F5: %r" % read_bytes(config))


def scenario_close_during_download(run, options):
    _, archive = runtime_archive()
    served = os.path.join(run.work, "runtime.zip")
    with open(served, "wb") as out:
        out.write(archive)
    # Chunked, 4 KiB every 0.1 s: the download outlasts the test.
    files = run.serve({"/slow.zip": {"body_file": served, "framing": "chunked",
                                     "chunk_size": 4096, "delay": 0.1}})
    server = run.serve({"/latest.json": {"body": manifest(files.url("/slow.zip"))}})
    # The armed update starts by itself after the check.
    run.write_prefs(server.url("/latest.json"), auto_update=True)
    if not run.start():
        return
    partial = os.path.join(run.game, ".vellomar-runtime-update.download.tmp")
    if not check(wait_for_file(partial, 60), "the download did not start"):
        return
    run.save(run.screenshot(), "downloading")
    closing = time.monotonic()
    status = run.close_with_alt_f4()
    took = time.monotonic() - closing
    print("closed in %.1f s, leaving %s in the game folder" % (took, names_in(run.game)))
    check(status == 0, "exit status after Alt+F4 during the download: %s" % status)
    check(took < 10, "closing during the download took %.1f s" % took)
    check(run.output() == "", "output: %r" % run.output())
    check(not os.path.exists(os.path.join(run.game, ".vellomar-runtime.json")),
          "a runtime state was recorded")
    check(not os.path.exists(os.path.join(run.game, "Burnout_PC.exe")),
          "part of the runtime was installed")


SCENARIOS = {
    "frame": scenario_frame,
    "pages": scenario_pages,
    "busy": scenario_busy,
    "runtime_update": scenario_runtime_update,
    "launcher_update": scenario_launcher_update,
    "launcher_update_unstartable": scenario_launcher_update_unstartable,
    "close_during_download": scenario_close_during_download,
    "play_after_update": scenario_play_after_update,
    "keyboard": scenario_keyboard,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("wine")
    parser.add_argument("launcher")
    parser.add_argument("--fake-game")
    parser.add_argument("--record-arguments")
    parser.add_argument("--screenshots")
    options = parser.parse_args()
    started = time.monotonic()
    with LauncherUnderWine(options.wine, options.launcher, options.scenario,
                           options.screenshots) as run:
        SCENARIOS[options.scenario](run, options)
    print("%s: %s (%.0f s)" % (options.scenario, "%d check(s) failed" % len(failures)
                               if failures else "all checks passed", time.monotonic() - started))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
