// The preview server: one folder (a built site's html/) over HTTP on the
// loopback interface, for an author looking at the site while writing it.
//
// - GET and HEAD of files; a folder address serves the folder's index.html
//   ("/blog" is redirected to "/blog/" first, so that relative links in the
//   page resolve inside the folder); anything else that is not a regular
//   file under the folder is a plain 404 page; folders are never listed.
// - Every answer carries "Cache-Control: no-cache" and an ETag made from the
//   XXH3-128 of the bytes sent; a request whose If-None-Match names it gets
//   304 and no body.
// - HTML answers get the caller's bytes (the live-reload script) inserted
//   before their last "</body>", or appended when there is none; files on
//   disk never hold them. Length and ETag are those of what is sent.
// - PREVIEW_EVENTS_PATH is a stream of server-sent events; the caller sends
//   an event to every open stream with preview_server_send_event.
//
// Nothing outside the folder is ever read. The request path is mapped by
// served_path_from_target, which refuses anything that is not a plain path
// of names (answered 400); the file is then opened beneath the folder with
// openat2's RESOLVE_BENEATH, so a symbolic link that leads out of it is not
// followed (where the kernel lacks openat2: the real path of the file is
// checked to lie in the folder's, before opening and again on the opened
// file).
//
// HTTP itself (request parsing, keep-alive, chunked streams, limits) is
// libmicrohttpd's. It is loaded when a server starts, so that a run that
// serves nothing never loads it and the TLS libraries it needs. Connections
// and request heads are bounded (a head that does not fit gets 431 or 414,
// a malformed request 400, a method other than GET and HEAD 405; a first
// line without a space, which names no method, has its connection closed
// unanswered) and the server goes on serving whatever a client sends.
// Requests are answered by a pool of threads; an event stream waits
// without holding a thread.
#pragma once

#include "foundation/strings.h"

// The address of the event stream. "%2F" is a slash inside a name: no file
// name can hold one, so no file of the folder is ever hidden by this
// address, and served_path_from_target refuses every other path that holds
// one.
#define PREVIEW_EVENTS_PATH "/%2Fzet/events"

// Longest request path mapped (bytes as sent) and longest name in it (bytes
// after percent-decoding, the system's limit for a file name).
#define SERVED_PATH_MAX_SIZE 2048
#define SERVED_NAME_MAX_SIZE 255

enum ServedPathKind : u32 {
  ServedPathRefused,  // not a plain path under the folder: answered 400
  ServedPathFile,     // names a file (or a folder, which is then redirected)
  ServedPathFolder,   // ends with "/": names a folder, served by its index.html
};

struct ServedPath {
  ServedPathKind kind;
  // Decoded names joined by "/", without a slash at either end; empty for
  // the folder itself. Empty when refused.
  String relative;
};

// Maps the target of a request (as sent: percent-encoded; a query after "?"
// is ignored) to a path under the served folder. Refused: a target that
// does not start with "/" or is longer than SERVED_PATH_MAX_SIZE; a space,
// control byte or backslash as sent; a "%" without two hex digits; a name
// that decodes to "." or "..", holds a slash, backslash, NUL or other
// control byte, or is longer than SERVED_NAME_MAX_SIZE; an empty name ("//")
// anywhere but at the end. The arena takes the decoded path.
ServedPath served_path_from_target(Arena *arena, String target);

enum PreviewServerStatus : u32 {
  PreviewServerRunning,
  PreviewServerNoLibrary,     // libmicrohttpd could not be loaded
  PreviewServerBadAddress,    // bind_address is not a numeric IPv4 or IPv6 address
  PreviewServerNoFolder,      // root is not a folder
  PreviewServerCannotListen,  // the address and port could not be bound (see system_error)
  PreviewServerCannotStart,   // the library refused to start (threads, memory)
};

struct PreviewServerOptions {
  String root;          // the folder served
  String bind_address;  // numeric IPv4 or IPv6 address; empty: 127.0.0.1
  u16 port;             // 0: a free port that the system picks
  // Bytes inserted into every HTML answer (the live-reload script); empty:
  // none. The server keeps a copy.
  String inserted_html;
  u32 max_connections;  // open connections at most, event streams included; 0: 256
  u32 threads;          // threads answering requests; 0: the processor count, at least 2
  // Tests only: check opened files by their real paths, as on a kernel
  // without openat2.
  b32 without_openat2;
};

// The record of a running server; it lives in the arena given to
// preview_server_start and belongs to the caller.
struct PreviewServer;

// Starts serving; returns the record in any case, with its status. The
// arena must outlive the server (until preview_server_stop has returned).
PreviewServer *preview_server_start(Arena *arena, const PreviewServerOptions *options);
PreviewServerStatus preview_server_status(const PreviewServer *server);
// The errno of a failure to bind (PreviewServerCannotListen), else 0.
int preview_server_system_error(const PreviewServer *server);
// The port listened on (the system's pick when the options gave 0).
u16 preview_server_port(const PreviewServer *server);
// Open event streams (tests).
u64 preview_server_event_streams(PreviewServer *server);

enum PreviewEventFlags : u32 {
  // The event is also sent to every stream that opens later, until the next
  // event (kept or not) is sent. A page that reloads, or opens after a
  // rebuild that reported errors, then learns of them too.
  PreviewEventKeep = 1,
};

// Sends the event to every open stream, as "event: <name>" and one "data: "
// line per line of data; a browser delivers the lines joined by line feeds.
// A browser drops an event whose data is empty, so give some. Line breaks
// in the name are dropped. Safe from any thread while the server runs.
void preview_server_send_event(PreviewServer *server, String name, String data, u32 flags);

// Ends every stream and connection, stops listening, and returns once the
// server's threads have ended. Does nothing for a server that did not
// start, or a second time.
void preview_server_stop(PreviewServer *server);

// True for an address of the loopback interface (127.0.0.0/8, ::1, and
// IPv4 loopback in IPv6 form); false for any other and for a text that is
// no numeric address. The caller warns when it serves on another.
bool bind_address_is_loopback(String address);
// True for a numeric IPv4 or IPv6 address, the only kind a server binds to.
bool bind_address_is_numeric(String address);
