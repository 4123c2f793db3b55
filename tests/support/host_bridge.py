#!/usr/bin/env python3
"""Runs a Windows test program under Wine and lends it the Linux programs the tests use.

The Windows build's tests start the same helpers as the Linux ones: the Python test server,
the openssl tool, the ZIP fixture script. Wine cannot hand a Linux program pipes, so this
bridge starts them on the test's behalf. It listens on 127.0.0.1, tells the test program where
through VELLOMAR_HOST_BRIDGE ("port:token"), runs the command given after "--" and exits with
its status, stopping whatever it started.

A request is one line of JSON, {"token": ..., "op": ..., ...}:
  run   {"argv": [...], "cwd": "..."}  -> "<exit> <len out> <len err>\n" then the bytes
  start {"argv": [...]}                -> "<id> <len>\n" then the program's first output line
  stop  {"id": N}                      -> "0 0\n" once the program has ended
"""

import json
import os
import secrets
import socketserver
import subprocess
import sys
import threading

TOKEN = secrets.token_hex(16)
started = {}
started_lock = threading.Lock()


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        request = json.loads(self.rfile.readline())
        if request.get("token") != TOKEN:
            return
        op = request["op"]
        if op == "run":
            done = subprocess.run(request["argv"], cwd=request.get("cwd") or None,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
            self.wfile.write(b"%d %d %d\n" % (done.returncode, len(done.stdout), len(done.stderr)))
            self.wfile.write(done.stdout + done.stderr)
        elif op == "start":
            process = subprocess.Popen(request["argv"], stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE)
            line = process.stdout.readline()
            with started_lock:
                started[process.pid] = process
            self.wfile.write(b"%d %d\n" % (process.pid, len(line)) + line)
        elif op == "stop":
            with started_lock:
                process = started.pop(request["id"], None)
            if process is not None:
                process.kill()
                process.wait()
            self.wfile.write(b"0 0\n")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    command = sys.argv[sys.argv.index("--") + 1:]
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    environment = dict(os.environ)
    environment["VELLOMAR_HOST_BRIDGE"] = "%d:%s" % (server.server_address[1], TOKEN)
    status = subprocess.run(command, env=environment).returncode
    server.shutdown()
    with started_lock:
        for process in started.values():
            process.kill()
            process.wait()
    sys.exit(status)


if __name__ == "__main__":
    main()
