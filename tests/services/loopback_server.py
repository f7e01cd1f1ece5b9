#!/usr/bin/env python3
"""Loopback HTTP server for the services tests: plain HTTP and a TLS twin on 127.0.0.1.

The test drives it over stdin/stdout, one JSON object per line:
  {"op": "route", "path": "/x", ...}  -> "ok"        (fields below)
  {"op": "requests"}                  -> JSON list of the requests seen so far
  {"op": "clear"}                     -> "ok"
  {"op": "zip", "out": path, "entries": [{"name", "data_hex", "mode"}]} -> "ok"  (deflated)
It prints one line first: {"http": port, "https": port, "ca": path-of-the-CA-certificate}
and ends when stdin closes.

Route fields: status (200), reason (the standard phrase), headers ([[name, value], ...] or
{name: value}),
body_hex or size (a generated body of that many bytes) or file (served from disk), and mode:
  "length"  Content-Length and the body (default)
  "close"   no Content-Length; the connection closes after the body
  "chunked" Transfer-Encoding: chunked
  "cut"     Content-Length of the whole body, then the connection closes after half of it
"""
import http.server
import json
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import zipfile

routes = {}
requests = []
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with lock:
            requests.append({"path": self.path, "headers": [[k, v] for k, v in self.headers.items()],
                             "tls": isinstance(self.connection, ssl.SSLSocket)})
            route = routes.get(self.path.split("?")[0])
        if route is None:
            route = {"status": 404, "body_hex": b"not found".hex()}
        status = route.get("status", 200)
        mode = route.get("mode", "length")
        if "reason" in route:
            self.send_response_only(status, route["reason"])
        else:
            self.send_response_only(status)
        headers = route.get("headers", [])
        for name, value in headers.items() if isinstance(headers, dict) else headers:
            self.send_header(name, value)
        source, size = body_source(route)
        if mode == "length":
            self.send_header("Content-Length", str(size))
        elif mode == "cut":
            self.send_header("Content-Length", str(size))
            size //= 2
        elif mode == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
        elif mode == "close":
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        try:
            for piece in source(size):
                if mode == "chunked":
                    self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
                else:
                    self.wfile.write(piece)
            if mode == "chunked":
                self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
            return
        if mode in ("cut", "close"):
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def body_source(route):
    """(generator of pieces up to n bytes, full size)"""
    if "file" in route:
        path = route["file"]

        def from_file(n):
            with open(path, "rb") as f:
                while n > 0:
                    piece = f.read(min(n, 1 << 20))
                    if not piece:
                        return
                    n -= len(piece)
                    yield piece
        return from_file, os.path.getsize(path)
    if "size" in route:
        block = bytes(range(256)) * 4096

        def generated(n):
            while n > 0:
                piece = block[:min(n, len(block))]
                n -= len(piece)
                yield piece
        return generated, route["size"]
    data = bytes.fromhex(route.get("body_hex", ""))

    def fixed(n):
        if n:
            yield data[:n]
    return fixed, len(data)


def write_zip(out, entries):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for e in entries:
            info = zipfile.ZipInfo(e["name"], date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = (0o100000 | e.get("mode", 0o644)) << 16
            z.writestr(info, bytes.fromhex(e.get("data_hex", "")))


def make_certificate(folder):
    """A CA and a server certificate for 127.0.0.1 signed by it."""
    def run(*args):
        subprocess.run(["openssl", *args], check=True, cwd=folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=lanvora test CA",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign")
    run("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "ext.cnf"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 64


def main():
    folder = tempfile.mkdtemp(prefix="lanvora-loopback-")
    try:
        make_certificate(folder)
        plain = Server(("127.0.0.1", 0), Handler)
        secure = Server(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
        secure.socket = context.wrap_socket(secure.socket, server_side=True)
        for s in (plain, secure):
            threading.Thread(target=s.serve_forever, daemon=True).start()
        print(json.dumps({"http": plain.server_address[1], "https": secure.server_address[1],
                          "ca": os.path.join(folder, "ca.pem")}), flush=True)
        for line in sys.stdin:
            line = line.strip()
            if not line:
                continue
            cmd = json.loads(line)
            with lock:
                if cmd["op"] == "route":
                    routes[cmd["path"]] = cmd
                    reply = "ok"
                elif cmd["op"] == "requests":
                    reply = json.dumps(requests)
                elif cmd["op"] == "clear":
                    requests.clear()
                    reply = "ok"
                elif cmd["op"] == "zip":
                    write_zip(cmd["out"], cmd["entries"])
                    reply = "ok"
                else:
                    reply = "unknown op"
            print(reply, flush=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
