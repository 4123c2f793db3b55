#!/usr/bin/env python3
"""A small HTTP/HTTPS server for the launcher's tests.

Usage: test_server.py CONFIG.json

It listens on 127.0.0.1 on a port the system picks, prints that port on the first line of
standard output, and serves until it is killed. CONFIG holds:

  "tls":    {"cert": PEM file, "key": PEM file}   (optional: serve HTTPS)
  "log":    a file to which one JSON line per request is appended (path and headers)
  "routes": {"/path": ROUTE, ...}; any other path answers 404

ROUTE members, all optional:
  "status"          the status code (200)
  "location"        a Location header (for redirects)
  "body"            the body as text, or "body_file": a file holding it
  "framing"         "length" (Content-Length of the body, the default), "chunked", or
                    "close" (no length: the end of the connection ends the body)
  "content_length"  a Content-Length header sent as written, whatever the body
  "chunk_size"      bytes per write (and per chunk when chunked); default: all at once
  "delay"           seconds to wait between two writes
  "delay_after"     bytes sent at once before the first such wait
  "stall_headers"   seconds to wait before sending anything
  "stall_after"     bytes after which the server goes silent (for "stall_seconds", 60)
  "hold_after"      bytes after which the server waits until the file named by the config's
                    "release_file" exists (at most 60 s), then sends the rest
  "drop_after"      bytes after which the connection is cut without a proper end
  "raw_head"        text sent as it is instead of the status line and headers, after which
                    the connection closes (for responses cut off inside their headers)
  "repeat"          with "raw_head": text sent after it again every "repeat_every" seconds
                    (an interim "102 Processing" answer, one more header line) until the
                    client hangs up, for "repeat_for" seconds at most (300)
  "endless_tail"    text sent again and again after the body until the client hangs up
"""

import json
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

config = json.load(open(sys.argv[1]))
routes = config.get("routes", {})
log_path = config.get("log")
log_lock = threading.Lock()


def wait_for_release():
    deadline = time.monotonic() + 60
    while not os.path.exists(config.get("release_file", "")) and time.monotonic() < deadline:
        time.sleep(0.02)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        if log_path:
            entry = {"path": self.path, "headers": [[k, v] for k, v in self.headers.items()]}
            with log_lock, open(log_path, "a") as log:
                log.write(json.dumps(entry) + "\n")
        self.close_connection = True
        route = routes.get(self.path)
        if route is None:
            route = {"status": 404, "body": "not found"}
        if route.get("stall_headers"):
            time.sleep(route["stall_headers"])
        if "body_file" in route:
            with open(route["body_file"], "rb") as source:
                body = source.read()
        else:
            body = route.get("body", "").encode()
        framing = route.get("framing", "length")
        if "raw_head" in route:
            self.wfile.write(route["raw_head"].encode())
            self.wfile.flush()
            if "repeat" in route:
                self.repeat(route["repeat"].encode(), route.get("repeat_every", 1),
                            route.get("repeat_for", 300))
            return

        self.send_response(route.get("status", 200))
        if "location" in route:
            self.send_header("Location", route["location"])
        if "content_length" in route:
            self.send_header("Content-Length", route["content_length"])
        elif framing == "length":
            self.send_header("Content-Length", str(len(body)))
        if framing == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.flush()

        limit = len(body)
        cut = None
        if "stall_after" in route:
            limit, cut = route["stall_after"], "stall"
        if "drop_after" in route:
            limit, cut = route["drop_after"], "drop"
        step = route.get("chunk_size") or max(limit, 1)
        hold = route.get("hold_after")
        sent = 0
        while sent < limit:
            end = min(sent + step, limit)
            if hold is not None and sent < hold < end:
                end = hold
            piece = body[sent:end]
            if framing == "chunked":
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            else:
                self.wfile.write(piece)
            self.wfile.flush()
            sent += len(piece)
            if sent == hold:
                wait_for_release()
            if route.get("delay") and route.get("delay_after", 0) <= sent < limit:
                time.sleep(route["delay"])
        if cut == "stall":
            time.sleep(route.get("stall_seconds", 60))
            return
        if cut == "drop":
            return  # the connection closes with the body unfinished
        if "endless_tail" in route:
            tail = route["endless_tail"].encode()
            tail = tail * max(1, 65536 // len(tail))
            try:
                while True:
                    self.wfile.write(tail)
                    self.wfile.flush()
            except OSError:
                return  # the client hung up
        if framing == "chunked":
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()


    def repeat(self, text, every, lasting):
        ends = time.monotonic() + lasting
        try:
            while time.monotonic() < ends:
                self.wfile.write(text)
                self.wfile.flush()
                time.sleep(every)
        except OSError:
            return  # the client hung up


class Server(ThreadingHTTPServer):
    daemon_threads = True
    tls_context = None

    def get_request(self):
        connection, address = self.socket.accept()
        if self.tls_context is not None:
            # The handshake happens on the handler's thread, so a refused client blocks nothing.
            connection = self.tls_context.wrap_socket(
                connection, server_side=True, do_handshake_on_connect=False)
        return connection, address

    def handle_error(self, request, client_address):
        pass  # refused handshakes and clients that hang up are part of the tests


server = Server(("127.0.0.1", 0), Handler)
if config.get("tls"):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(config["tls"]["cert"], config["tls"]["key"])
    server.tls_context = context
print(server.server_address[1], flush=True)
server.serve_forever()
