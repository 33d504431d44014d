"""A local HTTPS server for the zetpress tests; 127.0.0.1 only.

Prints "port=N" once it listens, then serves until killed.
  /consent        200, the consent endpoint of the run; counted
  /consent-count  how many consent requests arrived
  /slow/NAME      answers after 0.8 s with the body xxAhelloByy
  /meta/NAME      answers at once with the body xxAhelloByy
  /empty/NAME     answers at once with an empty body
  anything else   404
"""
import ssl
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

cert_file, key_file = sys.argv[1], sys.argv[2]
BODY = b"xxAhelloByy"
consents = [0]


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
        path = self.path
        if path == "/consent":
            consents[0] += 1
            return self.answer(200, b"ok")
        if path == "/consent-count":
            return self.answer(200, str(consents[0]).encode())
        if path.startswith("/slow/"):
            time.sleep(0.8)
            return self.answer(200, BODY)
        if path.startswith("/meta/"):
            return self.answer(200, BODY)
        if path.startswith("/empty/"):
            return self.answer(200, b"")
        return self.answer(404, b"unknown")

    do_GET = do_HEAD = do_POST = handle_any


class TlsServer(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a program that ends leaves its slow requests behind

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
print("port=%d" % server.server_address[1], flush=True)
server.serve_forever()
