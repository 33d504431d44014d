// The preview server: one folder (a built site's html/) over HTTP on the
// loopback interface, for an author looking at the site while writing it.
//
// - GET and HEAD of files; a folder address serves the folder's index.html
//   ("/blog" is redirected to "/blog/" first, so that relative links in the
//   page resolve inside the folder); an address without an extension that
//   names nothing serves the page of that name with ".html" ("/notes/a" is
//   "/notes/a.html"); folders are never listed.
// - Names that begin with "." are never served (hidden files, ".git",
//   ".well-known", and the files the programs keep for themselves under the
//   folder, which all begin so): they are missing as far as clients know.
// - A missing file is answered 404 with the folder's 404.html when it has
//   one, else with a plain page of the server's.
// - Every answer carries "Cache-Control: no-cache"; every file an ETag made
//   from the XXH3-128 of the bytes sent; a request whose If-None-Match names
//   it gets 304 and no body.
// - HTML answers get the caller's bytes (the live-reload script) inserted
//   before their last "</body>", or appended when there is none; files on
//   disk never hold them. Length and ETag are those of what is sent.
// - PREVIEW_EVENTS_PATH is a stream of server-sent events; the caller sends
//   an event to every open stream with preview_server_send_event.
// - Only requests for this machine are answered: their Host header (the
//   port aside) must name 127.0.0.1, localhost, ::1, the address bound, one
//   of the machine's own addresses when that is not a loopback address, or
//   one of the names the caller allows. Any other gets 403, so that a web
//   page whose name is made to lead to this machine (DNS rebinding) cannot
//   read the site. An HTTP/1.0 request without Host is answered.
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
// libmicrohttpd's. It is loaded when a server starts listening, so that a
// run that serves nothing never loads it and the TLS libraries it needs.
// Connections pass the request gate first (platform/request_gate.h): one
// whose request head has not come within 2 s is closed, a malformed request
// line gets 400; the library takes the connection once its head is there.
// Each connection carries one request. The library closes a connection that
// takes nothing of its answer for 30 s; it answers 431 or 414 to a head that
// does not fit and 400 to a malformed header; a method other than GET and
// HEAD gets 405. The server goes on serving whatever a client sends.
// Requests are answered by a pool of threads; an event stream waits without
// holding a thread.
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
  ServedPathHidden,   // a plain path with a name that begins with ".": never served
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
// anywhere but at the end. Hidden: any other path with a name that begins
// with "." (as decoded). The arena takes the decoded path.
ServedPath served_path_from_target(Arena *arena, String target);

enum PreviewServerStatus : u32 {
  PreviewServerRunning,
  PreviewServerListening,     // bound, not serving yet (preview_server_listen)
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
  // Host names answered besides this machine's (see above), as the author
  // gave them; host_name_of is applied to each.
  StringList allowed_hosts;
  // Connections the library holds at most, event streams included (the
  // gate's are apart); 0: 2048, or half the descriptors the process may
  // open when that is less.
  u32 max_connections;
  u32 threads;  // threads answering requests; 0: the processor count, at least 2
  // Tests only: check opened files by their real paths, as on a kernel
  // without openat2.
  b32 without_openat2;
};

// The record of a running server; it lives in the arena given to
// preview_server_start and belongs to the caller.
struct PreviewServer;

// Binds the address and port and loads the library (status Listening):
// clients that connect from then on wait until the server serves. The
// process's limit of open descriptors is raised to what the system allows,
// so that many connections can be held. Returns the record in any case,
// with its status. The arena must outlive the server (until
// preview_server_stop has returned).
PreviewServer *preview_server_listen(Arena *arena, const PreviewServerOptions *options);
// Starts serving the folder on a listening server (status Running, or
// NoFolder or CannotStart).
void preview_server_serve(PreviewServer *server);
// Both at once.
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

// The first request refused for its Host (403), once: true and the request
// the first time it is asked after one was refused, false before and ever
// after. Method, target and Host as sent, with control bytes replaced by
// "?" and each cut to 200 bytes; copied into the arena. Safe from any
// thread while the server runs.
struct PreviewRefusal {
  String method;
  String target;
  String host;  // empty when the request had none
};
bool preview_server_take_refusal(PreviewServer *server, Arena *arena, PreviewRefusal *refusal);

// Ends every stream and connection, stops listening, and returns once the
// server's threads have ended. Closes the socket of a server that listens
// and does not serve; does nothing for one that did not start, or a second
// time.
void preview_server_stop(PreviewServer *server);

// True for an address of the loopback interface (127.0.0.0/8, ::1, and
// IPv4 loopback in IPv6 form); false for any other and for a text that is
// no numeric address. The caller warns when it serves on another.
bool bind_address_is_loopback(String address);
// True for a numeric IPv4 or IPv6 address, the only kind a server binds to.
bool bind_address_is_numeric(String address);

// The host a Host header names, as the server compares hosts: without the
// port, without the brackets of an IPv6 address and a final dot, in lower
// case, an IP address in its usual spelling ("[0:0::1]:8080" is "::1").
// Empty when the text names no host: anything but letters, digits, "-",
// "_" and "." in a name, a port that is not digits, an IPv6 address that is
// not one. An IPv6 address may also be given without brackets (and then
// without a port).
String host_name_of(Arena *arena, String host);
