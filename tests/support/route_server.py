"""The local test server of every suite; loopback addresses only.

Started by a test process (tests/support/route_server.cpp) with a
certificate and a log folder; prints one line
"ports https=N http=N hold=N refused=N" once every listener is up, then
serves until that process ends. Listeners: TLS on 127.0.0.1 and on
127.0.0.2 (same port), plain HTTP on 127.0.0.1, a port that accepts and
never answers (hold) and one where nothing listens (refused).

Every request path is appended to LOG_DIR/requests.txt. The route table,
the same on both HTTP listeners:

  /save          the consent form: recorded as "consent" and counted; 303
                 with a CONSENT cookie to https /ok
  /consent-count how many /save requests arrived
  /ok            200 "ok body", header X-Test: 1
  /missing       404              /unavailable   503
  /late          404 after 1.5 s  /never         no answer for 30 s
  /moved-away    301 to https://127.0.0.2/unavailable
  /to-http       301 to the plain listener's /ok
  /to-refused    302 to the refused port
  /hop           302 to /ok        /trail/        200 "slash"
  /record/NAME   the request written to LOG_DIR/NAME.txt (request line,
                 header lines, blank line, body); 200 "recorded"
  /busy/NAME     500 after 0.3 s; counted for /stats/NAME
  /stats/NAME    "TOTAL PEAK": requests of /busy/NAME, most at once
  /slow/NAME     200 "xxAhelloByy" after 0.8 s
  /meta/NAME     200 "xxAhelloByy"   /empty/NAME   200 with no body
  /reset         the connection reset (RST) once the request is read
  /garbage       bytes that are not HTTP, then close
  /huge          200 with a 100 MB body
  /drip          the status line one byte per second, never finished
  /drip-body     a complete head, then the body one byte per second
  /cut           200 announcing 1000 body bytes; 100 are sent, then close
  anything else  404 "unknown"
"""
import ctypes
import os
import signal
import socket
import ssl
import struct
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# The server ends with the test process that started it, even a killed one.
ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG

cert_file, key_file, log_dir = sys.argv[1], sys.argv[2], sys.argv[3]
ports = {}
lock = threading.Lock()
counts = {"consent": 0}
active, total, peak = {}, {}, {}
BODY = b"xxAhelloByy"
HUGE = 100 * 1024 * 1024


def record(handler, name, body):
    lines = [handler.requestline]
    lines += ["%s: %s" % (k, v) for k, v in handler.headers.items()]
    with open("%s/%s.txt" % (log_dir, name), "w", encoding="latin-1") as f:
        f.write("\n".join(lines) + "\n\n" + body.decode("latin-1"))


def raw_head(code, length):
    return b"HTTP/1.1 %d X\r\nContent-Length: %d\r\nContent-Type: text/html\r\n\r\n" % (code, length)


def drip(handler, data):
    for i in range(len(data)):
        handler.wfile.write(data[i:i + 1])
        time.sleep(1)


def busy(name):
    with lock:
        active[name] = active.get(name, 0) + 1
        total[name] = total.get(name, 0) + 1
        peak[name] = max(peak.get(name, 0), active[name])
    time.sleep(0.3)
    with lock:
        active[name] -= 1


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

    # Routes that break the protocol write raw bytes and end the connection.
    def misbehave(self, path):
        self.close_connection = True
        if path == "/reset":
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()  # at once, so no FIN goes out first
        elif path == "/garbage":
            self.wfile.write(b"\x00\x01\x02 not http at all \xff\xfe\r\n\r\n" * 64)
        elif path == "/huge":
            self.wfile.write(raw_head(200, HUGE))
            block = b"<p>" + b"a" * 65533
            for _ in range(HUGE // len(block)):
                self.wfile.write(block)
            self.wfile.write(b"a" * (HUGE % len(block)))
        elif path == "/drip":
            drip(self, b"HTTP/1.1 200 OK\r\nX-Drip: " + b"a" * 100000)
        elif path == "/drip-body":
            self.wfile.write(raw_head(200, 100000))
            drip(self, b"a" * 100000)
        elif path == "/cut":
            self.wfile.write(raw_head(200, 1000) + b"a" * 100)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        path = self.path
        with lock:
            with open(log_dir + "/requests.txt", "a") as f:
                f.write(path + "\n")
        https = ports["https"]
        if path in ("/reset", "/garbage", "/huge", "/drip", "/drip-body", "/cut"):
            return self.misbehave(path)
        if path == "/save":
            with lock:
                counts["consent"] += 1
            record(self, "consent", body)
            return self.answer(303, b"", [("Set-Cookie", "CONSENT=YES+test; Path=/"),
                                          ("Location", "https://127.0.0.1:%d/ok" % https)])
        if path == "/consent-count":
            with lock:
                return self.answer(200, str(counts["consent"]).encode())
        if path == "/ok":
            return self.answer(200, b"ok body", [("X-Test", "1")])
        if path == "/missing":
            return self.answer(404, b"no")
        if path == "/unavailable":
            return self.answer(503, b"later")
        if path == "/late":
            time.sleep(1.5)
            return self.answer(404, b"late")
        if path == "/never":
            time.sleep(30)
            return
        if path == "/moved-away":
            return self.answer(301, b"", [("Location", "https://127.0.0.2:%d/unavailable" % https)])
        if path == "/to-http":
            return self.answer(301, b"", [("Location", "http://127.0.0.1:%d/ok" % ports["http"])])
        if path == "/to-refused":
            return self.answer(302, b"", [("Location", "https://127.0.0.1:%d/" % ports["refused"])])
        if path == "/hop":
            return self.answer(302, b"", [("Location", "/ok")])
        if path == "/trail/":
            return self.answer(200, b"slash")
        if path.startswith("/record/"):
            record(self, path[len("/record/"):], body)
            return self.answer(200, b"recorded")
        if path.startswith("/busy/"):
            busy(path[len("/busy/"):])
            return self.answer(500, b"busy")
        if path.startswith("/stats/"):
            name = path[len("/stats/"):]
            with lock:
                text = "%d %d" % (total.get(name, 0), peak.get(name, 0))
            return self.answer(200, text.encode())
        if path.startswith("/slow/"):
            time.sleep(0.8)
            return self.answer(200, BODY)
        if path.startswith("/meta/"):
            return self.answer(200, BODY)
        if path.startswith("/empty/"):
            return self.answer(200, b"")
        return self.answer(404, b"unknown")

    do_GET = do_HEAD = do_POST = do_PUT = do_DELETE = handle_any
    do_CONNECT = do_OPTIONS = do_TRACE = do_PATCH = handle_any


class Server(ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 64

    def handle_error(self, request, client_address):
        pass  # clients that go away early are expected


class TlsServer(Server):
    def finish_request(self, request, client_address):
        # The handshake runs on the request's own thread, so a client that
        # never finishes it holds up nobody else.
        try:
            request = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        super().finish_request(request, client_address)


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
plain = Server(("127.0.0.1", 0), Handler)
ports["http"] = plain.server_address[1]
servers.append(plain)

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
parent = os.getppid()
while os.getppid() == parent:
    time.sleep(0.5)
