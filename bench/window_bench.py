#!/usr/bin/env python3
"""Measures the launcher window against a minimal SDL2 + Dear ImGui window in the same run.

Called by window_bench.sh with the built programs; see there for what is measured.
"""

import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 1)
        if not chunk:
            raise SystemExit("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def stop(process):
    process.send_signal(signal.SIGTERM)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    return usage


def idle_cpu(command, env, settle, seconds):
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    time.sleep(settle)
    before = cpu_ticks(process.pid)
    time.sleep(seconds)
    after = cpu_ticks(process.pid)
    usage = stop(process)
    return 100.0 * (after - before) / TICKS / seconds, usage.ru_maxrss / 1024


def first_frame_ms(command, env, probe, work):
    marker = os.path.join(work, "first-frame")
    if os.path.exists(marker):
        os.remove(marker)
    env = dict(env, LD_PRELOAD=probe, FIRST_FRAME_FILE=marker)
    start = time.monotonic_ns()
    subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=60)
    with open(marker) as done:
        return (int(done.read()) - start) / 1e6


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--minimal", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--frame-bench", required=True)
    parser.add_argument("--archive", required=True)
    parser.add_argument("--idle-seconds", type=float, default=20)
    parser.add_argument("--starts", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=3)
    options = parser.parse_args()

    work = tempfile.mkdtemp(prefix="vellomar-window-bench-")
    www = os.path.join(work, "www")
    os.makedirs(www)
    os.symlink(os.path.abspath(options.archive), os.path.join(www, "runtime.zip"))
    server = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1",
                               "--directory", www, "0"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    port = server.stdout.readline().split("port ")[1].split(" ")[0]
    base = f"http://127.0.0.1:{port}"
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("SDL_VIDEODRIVER", None)

    # A launcher folder whose manifest says the (empty) game folder's runtime is current
    # enough to leave alone: the window stays idle after its start check.
    bin_dir = os.path.join(work, "bin")
    game = os.path.join(work, "game")
    os.makedirs(bin_dir)
    os.makedirs(game)
    launcher = os.path.join(bin_dir, "vellomar-launcher")
    subprocess.run(["cp", options.launcher, launcher], check=True)

    def write_manifest(runtime_version, sha256):
        manifest = {"schema": 1, "updated_at": "", "changelog": "",
                    "launcher": {"linux_x64": None, "windows_x64": None},
                    "runtime": {"version": runtime_version, "url": base + "/runtime.zip",
                                "sha256": sha256}}
        with open(os.path.join(www, "latest.json"), "w") as out:
            json.dump(manifest, out)

    def write_prefs(auto_update):
        with open(os.path.join(bin_dir, "launcher.json"), "w") as out:
            json.dump({"manifest_url": base + "/latest.json", "auto_update": auto_update}, out)

    write_manifest("2.0.0", "")
    write_prefs(False)
    window = [launcher, "--game-dir", game]
    minimal = [options.minimal]

    try:
        print(f"idle CPU over {options.idle_seconds:.0f} s (percent of one core):")
        launcher_cpu, launcher_idle_memory = idle_cpu(window, env, 3, options.idle_seconds)
        minimal_cpu, minimal_idle_memory = idle_cpu(minimal, env, 3, options.idle_seconds)
        print(f"  launcher {launcher_cpu:.2f} %, minimal window {minimal_cpu:.2f} %, "
              f"ratio {launcher_cpu / minimal_cpu:.2f} (goal <= 1.7)")
        print(f"  peak memory while idle: launcher {launcher_idle_memory:.1f} MiB, "
              f"minimal window {minimal_idle_memory:.1f} MiB")

        print(f"start to first presented frame, median of {options.starts} starts:")
        launcher_starts, minimal_starts = [], []
        for _ in range(options.starts):
            launcher_starts.append(first_frame_ms(window, env, options.probe, work))
            minimal_starts.append(first_frame_ms(minimal, env, options.probe, work))
        launcher_start = statistics.median(launcher_starts)
        minimal_start = statistics.median(minimal_starts)
        print(f"  launcher {launcher_start:.1f} ms, minimal window {minimal_start:.1f} ms, "
              f"ratio {launcher_start / minimal_start:.2f} (goal <= 1.5)")

        print("frame body without GL rendering (headless, microseconds):")
        bench = subprocess.run([options.frame_bench], capture_output=True, text=True, check=True)
        for line in bench.stdout.splitlines():
            print("  " + line)

        print(f"runtime update of {os.path.getsize(options.archive) / 2**20:.1f} MiB, "
              f"{options.rounds} rounds:")
        write_manifest("3.0.0", "")
        write_prefs(True)
        state_file = os.path.join(game, ".vellomar-runtime.json")
        window_times, console_times, window_memory, console_memory = [], [], [], []
        for _ in range(options.rounds):
            for side in ("window", "console"):
                subprocess.run(["rm", "-rf", game], check=True)
                os.makedirs(game)
                start = time.monotonic()
                if side == "window":
                    process = subprocess.Popen(window, env=env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
                    while not os.path.exists(state_file):
                        if process.poll() is not None:
                            raise SystemExit("the window ended before the update was installed")
                        time.sleep(0.005)
                    window_times.append(time.monotonic() - start)
                    usage = stop(process)
                    window_memory.append(usage.ru_maxrss / 1024)
                else:
                    process = subprocess.Popen(window[:1] + ["--update-only"] + window[1:],
                                               env=env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
                    _, status, usage = os.wait4(process.pid, 0)
                    if os.waitstatus_to_exitcode(status) != 0 or not os.path.exists(state_file):
                        raise SystemExit("--update-only failed")
                    console_times.append(time.monotonic() - start)
                    console_memory.append(usage.ru_maxrss / 1024)
        window_time = statistics.median(window_times)
        console_time = statistics.median(console_times)
        print(f"  window {window_time:.2f} s (peak {max(window_memory):.1f} MiB), "
              f"--update-only {console_time:.2f} s (peak {max(console_memory):.1f} MiB), "
              f"ratio {window_time / console_time:.2f} (goal <= 1.05)")
    finally:
        xvfb.terminate()
        xvfb.wait()
        server.terminate()
        server.wait()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
