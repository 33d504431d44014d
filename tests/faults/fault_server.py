"""A misbehaving plain-HTTP server for the fault tests; 127.0.0.1 only.

Prints "port N" once it listens, then serves until killed. Each connection
gets one answer, chosen by the request path:

  /save, /ok   200 with a short body (/save is the consent form)
  /reset       the connection is reset (RST) once the request is read
  /garbage     bytes that are not HTTP, then the connection is closed
  /huge        200 with a 100 MB body
  /drip        the status line one byte per second, never finished
  /drip-body   a complete head, then the body one byte per second
  /cut         200 announcing 1000 body bytes; 100 are sent, then close
"""
import ctypes
import signal
import socket
import socketserver
import struct
import time

# The server ends with the test process that started it, even a killed one.
PR_SET_PDEATHSIG = 1
ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)

HUGE = 100 * 1024 * 1024


def read_request(sock):
    data = b""
    while b"\r\n\r\n" not in data and len(data) < 65536:
        piece = sock.recv(4096)
        if not piece:
            return None
        data += piece
    head, _, rest = data.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    length = 0
    for line in lines[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip() or 0)
    while len(rest) < length:
        piece = sock.recv(4096)
        if not piece:
            break
        rest += piece
    parts = lines[0].split(b" ")
    return parts[1].decode("latin-1") if len(parts) > 1 else ""


def head(code, length, extra=b""):
    return b"HTTP/1.1 %d X\r\nContent-Length: %d\r\nContent-Type: text/html\r\n%s\r\n" % (code, length, extra)


def drip(sock, data):
    for i in range(len(data)):
        sock.sendall(data[i:i + 1])
        time.sleep(1)


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        try:
            path = read_request(sock)
            if path is None:
                return
            if path in ("/save", "/ok"):
                sock.sendall(head(200, 2) + b"ok")
            elif path == "/reset":
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                sock.close()  # at once, so no FIN goes out first
            elif path == "/garbage":
                sock.sendall(b"\x00\x01\x02 not http at all \xff\xfe\r\n\r\n" * 64)
            elif path == "/huge":
                sock.sendall(head(200, HUGE))
                block = b"<p>" + b"a" * 65533
                for _ in range(HUGE // len(block)):
                    sock.sendall(block)
                sock.sendall(b"a" * (HUGE % len(block)))
            elif path == "/drip":
                drip(sock, b"HTTP/1.1 200 OK\r\nX-Drip: " + b"a" * 100000)
            elif path == "/drip-body":
                sock.sendall(head(200, 100000))
                drip(sock, b"a" * 100000)
            elif path == "/cut":
                sock.sendall(head(200, 1000) + b"a" * 100)
            else:
                sock.sendall(head(404, 2) + b"no")
        except OSError:
            pass  # the client went away; expected for most routes


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def handle_error(self, request, client_address):
        pass


server = Server(("127.0.0.1", 0), Handler)
print("port %d" % server.server_address[1], flush=True)
server.serve_forever()
