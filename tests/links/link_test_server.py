"""Local servers for the link-checking tests; loopback addresses only.

Prints one line "ports https=N http=N hold=N refused=N" once every listener is
up, then serves until killed. Requests to /record/NAME are written to
LOG_DIR/NAME.txt (request line, header lines in order, blank line, body).
"""
import os
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

cert_file, key_file, log_dir = sys.argv[1], sys.argv[2], sys.argv[3]
ports = {}
stats_lock = threading.Lock()
active = {}
total = {}
peak = {}


def record(handler, name, body):
    lines = [handler.requestline]
    lines += ["%s: %s" % (k, v) for k, v in handler.headers.items()]
    with open("%s/%s.txt" % (log_dir, name), "w", encoding="latin-1") as f:
        f.write("\n".join(lines) + "\n\n" + body.decode("latin-1"))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body=b"", headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        path = self.path
        https = ports["https"]
        if path.startswith("/record/"):
            record(self, path[len("/record/"):], body)
            return self.answer(200, b"recorded")
        if path == "/save":
            record(self, "consent", body)
            return self.answer(303, b"", [("Set-Cookie", "CONSENT=YES+test; Path=/"),
                                          ("Location", "https://127.0.0.1:%d/ok" % https)])
        if path == "/ok":
            return self.answer(200, b"ok body", [("X-Test", "1")])
        if path == "/missing":
            return self.answer(404, b"no")
        if path == "/unavailable":
            return self.answer(503, b"later")
        if path == "/moved-away":
            return self.answer(301, b"", [("Location", "https://127.0.0.2:%d/unavailable" % https)])
        if path == "/to-http":
            return self.answer(301, b"", [("Location", "http://127.0.0.1:%d/ok" % ports["http"])])
        if path == "/trail/":
            return self.answer(200, b"slash")
        if path == "/to-refused":
            return self.answer(302, b"", [("Location", "https://127.0.0.1:%d/" % ports["refused"])])
        if path == "/hop":
            return self.answer(302, b"", [("Location", "/ok")])
        if path == "/never":
            time.sleep(30)
            return
        if path.startswith("/slow/"):
            name = path[len("/slow/"):]
            with stats_lock:
                active[name] = active.get(name, 0) + 1
                total[name] = total.get(name, 0) + 1
                peak[name] = max(peak.get(name, 0), active[name])
            time.sleep(0.3)
            with stats_lock:
                active[name] -= 1
            return self.answer(500, b"slow")
        if path.startswith("/stats/"):
            name = path[len("/stats/"):]
            with stats_lock:
                text = "%d %d" % (total.get(name, 0), peak.get(name, 0))
            return self.answer(200, text.encode())
        return self.answer(404, b"unknown")

    do_GET = do_HEAD = do_POST = do_PUT = do_DELETE = handle_any
    do_CONNECT = do_OPTIONS = do_TRACE = do_PATCH = handle_any


class TlsServer(ThreadingHTTPServer):
    daemon_threads = True

    def finish_request(self, request, client_address):
        # The handshake runs on the request's own thread, so a client that
        # never finishes it holds up nobody else.
        try:
            request = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        super().finish_request(request, client_address)


class PlainServer(ThreadingHTTPServer):
    daemon_threads = True


context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert_file, key_file)

servers = []
first = TlsServer(("127.0.0.1", 0), Handler)
first.context = context
ports["https"] = first.server_address[1]
servers.append(first)
second = TlsServer(("127.0.0.2", ports["https"]), Handler)
second.context = context
servers.append(second)
plain = PlainServer(("127.0.0.1", 0), Handler)
ports["http"] = plain.server_address[1]
servers.append(plain)

# Accepts connections and never reads or writes.
hold = socket.socket()
hold.bind(("127.0.0.1", 0))
hold.listen(64)
ports["hold"] = hold.getsockname()[1]

closed = socket.socket()
closed.bind(("127.0.0.1", 0))
ports["refused"] = closed.getsockname()[1]
closed.close()

for server in servers:
    threading.Thread(target=server.serve_forever, daemon=True).start()

print("ports https=%d http=%d hold=%d refused=%d" % (ports["https"], ports["http"], ports["hold"], ports["refused"]),
      flush=True)
# Ends with the test process, even when that one ends without stopping it.
parent = os.getppid()
while os.getppid() == parent:
    time.sleep(0.5)
