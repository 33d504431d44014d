"""A local HTTPS server for the build run tests; loopback only.

Prints "port N" once it listens, then serves until killed. Every request path
is appended to LOG_DIR/requests.txt. Routes: /save answers the consent form
(200), /late answers 404 after 1.5 seconds, /missing answers 404 at once,
/ok answers 200; anything else 404.
"""
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

cert_file, key_file, log_dir = sys.argv[1], sys.argv[2], sys.argv[3]
log_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body=b""):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        with log_lock:
            with open(log_dir + "/requests.txt", "a") as f:
                f.write(self.path + "\n")
        if self.path == "/save" or self.path == "/ok":
            return self.answer(200, b"ok")
        if self.path == "/late":
            time.sleep(1.5)
            return self.answer(404, b"late")
        return self.answer(404, b"no")

    do_GET = do_HEAD = do_POST = handle_any


class TlsServer(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a program that ends before a late answer is expected

    def finish_request(self, request, client_address):
        try:
            request = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        super().finish_request(request, client_address)


context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert_file, key_file)
server = TlsServer(("127.0.0.1", 0), Handler)
server.context = context
threading.Thread(target=server.serve_forever, daemon=True).start()
print("port %d" % server.server_address[1], flush=True)
while True:
    time.sleep(3600)
