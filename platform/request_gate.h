// The gate in front of the preview server's HTTP library: it accepts the
// connections of a listening socket and holds each one until its request
// head (the request line and the header lines, up to the empty line) has
// come, before the library sees the connection.
//
// - A connection whose head is not whole by its deadline (REQUEST_HEAD_
//   DEADLINE_MS after it was accepted) is closed, whether it sent nothing or
//   trickles bytes: what it holds until then is a socket and a small record,
//   nothing of the library's, so held connections never keep other clients
//   waiting.
// - A head whose request line is not "METHOD TARGET HTTP/D.D" is answered
//   400 and its connection closed (the library would close it unanswered).
// - A whole head, or one that has filled REQUEST_HEAD_PEEK_SIZE bytes (the
//   library answers it 431 or 414), is handed over with its bytes unread:
//   the gate only peeks at them, and the library reads the request itself.
//   Later requests on a kept-alive connection are the library's.
// - When the process has no file descriptor left for a new connection, the
//   connection held longest is closed to make room.
//
// One thread runs the gate, waiting on an epoll set; it has no thread
// context of this program (nothing it runs takes scratch memory) and is
// joined when the gate stops.
#pragma once

#include "foundation/strings.h"

#define REQUEST_HEAD_DEADLINE_MS 2000
#define REQUEST_HEAD_PEEK_SIZE (32 * 1024)

enum RequestHeadState : u32 {
  RequestHeadPartial,    // may still become a request head
  RequestHeadWhole,      // a well-formed request line, header lines, the empty line
  RequestHeadMalformed,  // the request line cannot be one
};

// What the bytes that came first on a connection are. Empty lines before
// the request line are skipped; lines end in LF or CR LF. The method is a
// token, the target any bytes but spaces and control bytes. Header lines
// are not looked at beyond finding the empty line: the library answers a
// malformed one. A malformed request line is known as soon as a byte that
// cannot continue it comes.
RequestHeadState request_head_state(String bytes);

// Takes a connection whose head is there: the socket (non-blocking) and the
// peer's address (a sockaddr of address_size bytes). The socket belongs to
// the callee from then on, whatever it returns.
typedef void RequestGateHandOver(void *context, int socket, const void *address, u32 address_size);

struct RequestGate;

// Starts the gate's thread on a listening socket (non-blocking), which
// stays the caller's. Null when the thread or its epoll set could not be
// made. deadline_ms: 0 for REQUEST_HEAD_DEADLINE_MS.
RequestGate *request_gate_start(int listen_socket, RequestGateHandOver *hand_over, void *context, u64 deadline_ms);
// Connections held now (tests).
u64 request_gate_held(RequestGate *gate);
// Closes every held connection and returns once the thread has ended; the
// gate is released.
void request_gate_stop(RequestGate *gate);
