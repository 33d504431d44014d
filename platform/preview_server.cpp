// The preview server on libmicrohttpd.
//
// Threads. The library runs a pool of threads, each waiting on its own
// epoll set; requests are answered on them. Those threads have no thread
// context of this program, so nothing here that runs on them takes scratch
// memory: an answer is built in an arena of its own, released when the
// library lets go of the answer.
//
// Event streams. A stream is an answer whose body comes from a callback.
// When the stream has nothing unsent the callback suspends the connection,
// which takes it out of its thread's epoll set: an open stream costs no
// thread and no wake-ups, and page requests never wait behind it. Sending an
// event appends the text to every stream and resumes the suspended ones.
// A stream's suspended flag and every suspend and resume call change under
// the server's mutex, so a connection is resumed only after it was
// suspended, as the library requires. The library does not watch a
// suspended connection, so a browser that went away is noticed when its
// stream is next woken (see client_left); each new stream therefore sends a
// comment line to the others, and a page that reloads (new stream, old one
// gone) clears the stream it left behind.
//
// Stopping. Every stream is marked ended and resumed (the library must not
// be stopped while a connection is suspended); its callback then ends the
// body. The library's stop closes the listening socket and every
// connection, releases every answer and joins its threads.
#include "platform/preview_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <limits.h>
#include <linux/openat2.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include "foundation/format.h"
#include "platform/libraries.h"
#include "platform/request_gate.h"
#include "platform/threads.h"

// Request heads (request line and headers) larger than this are refused;
// bodies are never read.
static const u64 kConnectionMemory = KB(32);
static const u32 kDefaultMaxConnections = 2048;
// The descriptors the process may open are raised to this at most.
static const u64 kMostDescriptors = 65536;
// A connection that takes nothing of its answer this long is closed (an
// event stream waiting for an event takes nothing and is not closed).
static const u32 kIdleTimeoutSeconds = 30;
// What a refused request's method, target and Host are cut to.
static const u64 kRefusalTextSize = 200;
// Files up to this size are read whole and sent from memory; a larger file
// that is not HTML is hashed in pieces and sent from the file.
static const u64 kWholeFileLimit = MB(16);
static const u64 kHashPieceSize = MB(1);
// A stream whose reader falls this far behind is ended.
static const u64 kStreamUnsentLimit = MB(1);
// What a new stream is sent first: reconnect one second after a lost
// connection (browsers wait longer by default).
static const char kStreamGreeting[] = "retry: 1000\n\n";
static const char kStreamPing[] = ":\n\n";

//------------------------------------------------------------------------------
// Request paths

static int hex_value(u8 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A byte that no name may hold once decoded.
static bool byte_is_forbidden(u8 c) { return c < 0x20 || c == 0x7F || c == '/' || c == '\\'; }

// A byte that may not appear as sent: space, control bytes, backslash.
static bool byte_is_unsendable(u8 c) { return c <= 0x20 || c == 0x7F || c == '\\'; }

static bool name_is_dots(String name) {
  return (name.size == 1 && name.data[0] == '.') || (name.size == 2 && name.data[0] == '.' && name.data[1] == '.');
}

// Decodes one name as sent into out; the size written, or U64_MAX when the
// name is refused.
static u64 decode_name(String raw, u8 *out) {
  u64 written = 0;
  for (u64 j = 0; j < raw.size; ++j) {
    u8 c = raw.data[j];
    if (byte_is_unsendable(c)) return U64_MAX;
    if (c == '%') {
      int high = j + 1 < raw.size ? hex_value(raw.data[j + 1]) : -1;
      int low = j + 2 < raw.size ? hex_value(raw.data[j + 2]) : -1;
      if (high < 0 || low < 0) return U64_MAX;
      c = (u8)(high * 16 + low);
      if (byte_is_forbidden(c)) return U64_MAX;
      j += 2;
    }
    out[written++] = c;
  }
  String name = {out, written};
  if (name.size > SERVED_NAME_MAX_SIZE || name_is_dots(name)) return U64_MAX;
  return written;
}

ServedPath served_path_from_target(Arena *arena, String target) {
  const ServedPath refused = {ServedPathRefused, {}};
  u64 end = 0;
  while (end < target.size && target.data[end] != '?') ++end;
  String path = string_prefix(target, end);
  if (path.size == 0 || path.data[0] != '/' || path.size > SERVED_PATH_MAX_SIZE) return refused;
  ArenaMark mark = mark_begin(arena);
  u8 *out = PUSH_ARRAY_NO_ZERO(arena, u8, path.size + 1);
  u64 written = 0;
  bool hidden = false;
  // Each name runs from just after a slash to the next slash or the end.
  for (u64 start = 1; start < path.size;) {
    u64 stop = start;
    while (stop < path.size && path.data[stop] != '/') ++stop;
    if (stop == start) {  // "//"
      mark_end(mark);
      return refused;
    }
    if (written) out[written++] = '/';
    u64 size = decode_name(substring(path, IndexRange{start, stop}), out + written);
    if (size == U64_MAX) {
      mark_end(mark);
      return refused;
    }
    hidden |= out[written] == '.';
    written += size;
    start = stop + 1;
  }
  out[written] = 0;
  ServedPathKind kind = path.data[path.size - 1] == '/' ? ServedPathFolder : ServedPathFile;
  if (hidden) kind = ServedPathHidden;
  return ServedPath{kind, String{out, written}};
}

// The address as a C string for inet_pton; false when it cannot be one.
static bool address_text(String address, char (&text)[64]) {
  if (address.size == 0 || address.size >= sizeof text) return false;
  memcpy(text, address.data, address.size);
  text[address.size] = 0;
  return true;
}

bool bind_address_is_numeric(String address) {
  char text[64];
  if (!address_text(address, text)) return false;
  in_addr v4;
  in6_addr v6;
  return inet_pton(AF_INET, text, &v4) == 1 || inet_pton(AF_INET6, text, &v6) == 1;
}

bool bind_address_is_loopback(String address) {
  char text[64];
  if (!address_text(address, text)) return false;
  in_addr v4;
  if (inet_pton(AF_INET, text, &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6;
  if (inet_pton(AF_INET6, text, &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

//------------------------------------------------------------------------------
// Host names

static bool byte_is_host_name(u8 c) {
  return char_is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '-' || c == '_' || c == '.';
}

// The usual spelling of an IP address of the family (AF_INET6, or AF_INET),
// or empty when the text is none.
static String address_spelling(Arena *arena, String text, int family) {
  char buffer[64];
  if (!address_text(text, buffer)) return String{};
  u8 binary[16];
  char spelled[INET6_ADDRSTRLEN];
  if (inet_pton(family, buffer, binary) != 1 || !inet_ntop(family, binary, spelled, sizeof spelled)) return String{};
  return string_copy(arena, string_from_cstring(spelled));
}

static bool port_is_digits(String port) {
  if (port.size > 5) return false;
  for (u64 i = 0; i < port.size; ++i) {
    if (!char_is_digit(port.data[i])) return false;
  }
  return true;
}

String host_name_of(Arena *arena, String host) {
  if (host.size && host.data[0] == '[') {
    u64 close = string_find(host, S("]"), 0, 0);
    if (close >= host.size) return String{};
    String rest = string_skip(host, close + 1);
    if (rest.size && (rest.data[0] != ':' || !port_is_digits(string_skip(rest, 1)))) return String{};
    return address_spelling(arena, substring(host, IndexRange{1, close}), AF_INET6);
  }
  u64 colons = 0;
  for (u64 i = 0; i < host.size; ++i) colons += host.data[i] == ':';
  if (colons > 1) return address_spelling(arena, host, AF_INET6);
  String name = host;
  if (colons == 1) {
    u64 colon = string_find(host, S(":"), 0, 0);
    if (!port_is_digits(string_skip(host, colon + 1))) return String{};
    name = string_prefix(host, colon);
  }
  if (name.size && name.data[name.size - 1] == '.') name.size -= 1;
  if (name.size == 0 || name.size > 253) return String{};
  for (u64 i = 0; i < name.size; ++i) {
    if (!byte_is_host_name(name.data[i])) return String{};
  }
  String v4 = address_spelling(arena, name, AF_INET);
  if (v4.size) return v4;
  u8 *lower = PUSH_ARRAY_NO_ZERO(arena, u8, name.size);
  for (u64 i = 0; i < name.size; ++i) lower[i] = char_lower(name.data[i]);
  return String{lower, name.size};
}

// The addresses of this machine's interfaces, each as host_name_of spells
// it.
static void add_interface_addresses(Arena *arena, StringList *hosts) {
  ifaddrs *first = 0;
  if (getifaddrs(&first) != 0) return;
  for (ifaddrs *entry = first; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr) continue;
    int family = entry->ifa_addr->sa_family;
    char spelled[INET6_ADDRSTRLEN];
    const void *binary = 0;
    if (family == AF_INET) binary = &((const sockaddr_in *)entry->ifa_addr)->sin_addr;
    if (family == AF_INET6) binary = &((const sockaddr_in6 *)entry->ifa_addr)->sin6_addr;
    if (binary && inet_ntop(family, binary, spelled, sizeof spelled)) {
      list_push(arena, hosts, string_copy(arena, string_from_cstring(spelled)));
    }
  }
  freeifaddrs(first);
}

// Every host a request may name: this machine's names, the address bound
// (with every address of the machine when that is not a loopback one) and
// the caller's.
static StringList allowed_hosts(Arena *arena, const PreviewServerOptions *options, String bind) {
  StringList hosts = {};
  const String own[] = {S("127.0.0.1"), S("localhost"), S("::1"), bind};
  for (String name : own) list_push(arena, &hosts, host_name_of(arena, name));
  if (!bind_address_is_loopback(bind)) add_interface_addresses(arena, &hosts);
  for (StringNode *node = options->allowed_hosts.first; node; node = node->next) {
    String name = host_name_of(arena, trim(node->string));
    if (name.size) list_push(arena, &hosts, name);
  }
  return hosts;
}

//------------------------------------------------------------------------------
// libmicrohttpd, loaded at start

struct MhdApi {
  decltype(&MHD_start_daemon) start_daemon;
  decltype(&MHD_stop_daemon) stop_daemon;
  decltype(&MHD_lookup_connection_value) lookup_connection_value;
  decltype(&MHD_create_response_from_buffer) create_response_from_buffer;
  decltype(&MHD_create_response_from_buffer_with_free_callback_cls) create_response_from_buffer_with_free_callback_cls;
  decltype(&MHD_create_response_from_callback) create_response_from_callback;
  decltype(&MHD_create_response_from_fd64) create_response_from_fd64;
  decltype(&MHD_add_response_header) add_response_header;
  decltype(&MHD_queue_response) queue_response;
  decltype(&MHD_destroy_response) destroy_response;
  decltype(&MHD_suspend_connection) suspend_connection;
  decltype(&MHD_resume_connection) resume_connection;
  decltype(&MHD_get_connection_info) get_connection_info;
  decltype(&MHD_add_connection) add_connection;
};

struct MhdSymbol {
  const char *name;
  void **slot;
};

// True when the library and every function were found.
static bool mhd_load(MhdApi *api) {
  SharedLibrary library = library_open("libmicrohttpd.so.12");
  if (!library_valid(library)) return false;
  const MhdSymbol symbols[] = {
      {"MHD_start_daemon", (void **)&api->start_daemon},
      {"MHD_stop_daemon", (void **)&api->stop_daemon},
      {"MHD_lookup_connection_value", (void **)&api->lookup_connection_value},
      {"MHD_create_response_from_buffer", (void **)&api->create_response_from_buffer},
      {"MHD_create_response_from_buffer_with_free_callback_cls",
       (void **)&api->create_response_from_buffer_with_free_callback_cls},
      {"MHD_create_response_from_callback", (void **)&api->create_response_from_callback},
      {"MHD_create_response_from_fd64", (void **)&api->create_response_from_fd64},
      {"MHD_add_response_header", (void **)&api->add_response_header},
      {"MHD_queue_response", (void **)&api->queue_response},
      {"MHD_destroy_response", (void **)&api->destroy_response},
      {"MHD_suspend_connection", (void **)&api->suspend_connection},
      {"MHD_resume_connection", (void **)&api->resume_connection},
      {"MHD_get_connection_info", (void **)&api->get_connection_info},
      {"MHD_add_connection", (void **)&api->add_connection},
  };
  for (const MhdSymbol &symbol : symbols) {
    *symbol.slot = library_symbol(library, symbol.name);
    if (!*symbol.slot) return false;
  }
  return true;
}

//------------------------------------------------------------------------------
// Records

struct EventStream {
  EventStream *next;
  EventStream *previous;
  PreviewServer *server;
  MHD_Connection *connection;
  int socket;    // the connection's, for looking whether the client left
  Arena *arena;  // the unsent pieces; rolled back whenever all are sent
  u64 arena_start;
  StringList unsent;
  u64 first_sent;  // bytes of the first unsent piece already sent
  u64 unsent_size;
  b32 suspended;
  b32 ended;
};

// A text of a refused request, kept without an arena (it is written on the
// library's threads).
struct KeptText {
  u8 bytes[kRefusalTextSize];
  u64 size;
};

struct PreviewServer {
  PreviewServerStatus status;
  int system_error;
  u16 port;
  b32 stopped;
  MhdApi mhd;
  MHD_Daemon *daemon;
  Arena *arena;  // the caller's, holding this record
  int listen_socket;
  RequestGate *gate;
  u32 threads;
  u32 max_connections;
  const char *root;       // terminated
  String real_root;       // the root's real path, for the check without openat2
  b32 beneath;            // openat2 with RESOLVE_BENEATH is used
  b32 without_openat2;
  String inserted_html;
  String not_found_page;  // with the inserted bytes
  StringList allowed_hosts;  // as host_name_of spells them
  // Under the mutex: the streams, the last event sent, stopping, the first
  // refused request.
  Mutex *mutex;
  EventStream *first_stream;
  EventStream *last_stream;
  u64 stream_count;
  Arena *event_arena;  // the text of the last event sent
  u64 event_arena_start;
  String kept_event;   // sent to every new stream; empty for none
  b32 stopping;
  b32 refused;
  b32 refusal_taken;
  KeptText refused_method;
  KeptText refused_target;
  KeptText refused_host;
};

PreviewServerStatus preview_server_status(const PreviewServer *server) { return server->status; }
int preview_server_system_error(const PreviewServer *server) { return server->system_error; }
u16 preview_server_port(const PreviewServer *server) { return server->port; }

u64 preview_server_event_streams(PreviewServer *server) {
  if (server->status != PreviewServerRunning) return 0;
  mutex_lock(server->mutex);
  u64 count = server->stream_count;
  mutex_unlock(server->mutex);
  return count;
}

//------------------------------------------------------------------------------
// Content types

enum ContentKind : u32 {
  ContentPlain,
  ContentHtml,  // gets the inserted bytes
};

struct ContentTypeRow {
  StringLiteral extension;  // compared without regard to letter case
  const char *type;
  ContentKind kind;
};

static constexpr ContentTypeRow kContentTypes[] = {
    {"html", "text/html; charset=utf-8", ContentHtml},
    {"css", "text/css; charset=utf-8", ContentPlain},
    {"js", "text/javascript; charset=utf-8", ContentPlain},
    {"woff2", "font/woff2", ContentPlain},
    {"png", "image/png", ContentPlain},
    {"jpeg", "image/jpeg", ContentPlain},
    {"jpg", "image/jpeg", ContentPlain},
    {"svg", "image/svg+xml", ContentPlain},
    {"ico", "image/vnd.microsoft.icon", ContentPlain},
    {"txt", "text/plain; charset=utf-8", ContentPlain},
};
static const ContentTypeRow kOtherContent = {"", "application/octet-stream", ContentPlain};

static const ContentTypeRow *content_type_of(String path) {
  u64 dot = path.size;
  while (dot > 0 && path.data[dot - 1] != '.' && path.data[dot - 1] != '/') --dot;
  if (dot == 0 || path.data[dot - 1] != '.') return &kOtherContent;
  String extension = string_skip(path, dot);
  for (const ContentTypeRow &row : kContentTypes) {
    if (string_match(extension, string_from_literal(row.extension), MatchCaseInsensitive)) return &row;
  }
  return &kOtherContent;
}

//------------------------------------------------------------------------------
// Answers

struct Etag {
  char text[40];  // the quoted hex of the hash
};

static Etag etag_from_hash(XXH128_hash_t hash) {
  Etag etag;
  snprintf(etag.text, sizeof etag.text, "\"%016llx%016llx\"", (unsigned long long)hash.high64,
           (unsigned long long)hash.low64);
  return etag;
}

// Whether an If-None-Match value ("*" or a list of entity tags, weak ones
// compared by their opaque part) names the tag.
static bool etag_listed(const char *header, const Etag *etag) {
  if (!header) return false;
  String list = string_from_cstring(header);
  String wanted = string_from_cstring(etag->text);
  for (u64 start = 0; start < list.size;) {
    u64 comma = start;
    while (comma < list.size && list.data[comma] != ',') ++comma;
    String tag = trim(substring(list, IndexRange{start, comma}));
    if (string_equal(tag, S("*"))) return true;
    if (string_starts_with(tag, S("W/"))) tag = string_skip(tag, 2);
    if (string_equal(tag, wanted)) return true;
    start = comma + 1;
  }
  return false;
}

static void add_common_headers(PreviewServer *server, MHD_Response *response) {
  server->mhd.add_response_header(response, "Cache-Control", "no-cache");
  server->mhd.add_response_header(response, "X-Content-Type-Options", "nosniff");
}

static MHD_Result queue_and_release(PreviewServer *server, MHD_Connection *connection, u32 status,
                                    MHD_Response *response) {
  if (!response) return MHD_NO;
  MHD_Result result = server->mhd.queue_response(connection, status, response);
  server->mhd.destroy_response(response);
  return result;
}

// An answer whose body is static text (or the server's own 404 page).
static MHD_Result answer_text(PreviewServer *server, MHD_Connection *connection, u32 status, String body,
                              const char *type) {
  MHD_Response *response = server->mhd.create_response_from_buffer(body.size, body.data, MHD_RESPMEM_PERSISTENT);
  if (!response) return MHD_NO;
  server->mhd.add_response_header(response, "Content-Type", type);
  add_common_headers(server, response);
  if (status == 405) server->mhd.add_response_header(response, "Allow", "GET, HEAD");
  return queue_and_release(server, connection, status, response);
}

static const char kHostRefusedText[] =
    "Forbidden: this preview answers only to the names of the machine it runs on "
    "(and to those it was told to allow).\n";

static MHD_Result answer_bad_request(PreviewServer *server, MHD_Connection *connection) {
  return answer_text(server, connection, 400, S("Bad request\n"), "text/plain; charset=utf-8");
}

static MHD_Result answer_not_found(PreviewServer *server, MHD_Connection *connection) {
  return answer_text(server, connection, 404, server->not_found_page, "text/html; charset=utf-8");
}

static MHD_Result answer_not_modified(PreviewServer *server, MHD_Connection *connection, const Etag *etag) {
  MHD_Response *response = server->mhd.create_response_from_buffer(0, (void *)"", MHD_RESPMEM_PERSISTENT);
  if (!response) return MHD_NO;
  server->mhd.add_response_header(response, "ETag", etag->text);
  add_common_headers(server, response);
  return queue_and_release(server, connection, 304, response);
}

// "/blog" names a folder: the browser is sent to "/blog/", so that the
// relative links of its index page resolve inside it.
static MHD_Result answer_folder_redirect(PreviewServer *server, MHD_Connection *connection, Arena *arena,
                                         String target) {
  String location = string_format(arena, "%S/", target);
  MHD_Response *response = server->mhd.create_response_from_buffer(0, (void *)"", MHD_RESPMEM_PERSISTENT);
  if (!response) return MHD_NO;
  server->mhd.add_response_header(response, "Location", (const char *)location.data);
  add_common_headers(server, response);
  return queue_and_release(server, connection, 301, response);
}

//------------------------------------------------------------------------------
// Files beneath the root

static void release_arena(void *arena) { arena_release((Arena *)arena); }

static bool openat2_works(int root_fd) {
  open_how how = {};
  how.flags = O_RDONLY | O_CLOEXEC | O_DIRECTORY;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd = syscall(SYS_openat2, root_fd, ".", &how, sizeof how);
  if (fd < 0) return false;
  close((int)fd);
  return true;
}

static bool real_path_inside(PreviewServer *server, const char *real) {
  String path = string_from_cstring(real);
  String root = server->real_root;
  if (root.size == 1) return true;  // the root is "/"
  if (!string_starts_with(path, root)) return false;
  return path.size == root.size || path.data[root.size] == '/';
}

// Opens a path relative to the root ("." for the root) for reading, never
// through a link that leads out of the root: -1 when it cannot be opened so.
static int open_beneath(PreviewServer *server, Arena *arena, int root_fd, String relative) {
  const char *name = relative.size ? (const char *)relative.data : ".";
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (server->beneath) {
    open_how how = {};
    how.flags = (u64)flags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (u32 attempt = 0; attempt < 4; ++attempt) {
      long fd = syscall(SYS_openat2, root_fd, name, &how, sizeof how);
      if (fd >= 0 || errno != EAGAIN) return (int)fd;  // EAGAIN: a rename raced the lookup
    }
    return -1;
  }
  // Without openat2: the real path must lie in the root's before the file
  // is opened (so nothing outside is even opened) and the opened file's
  // after (so a link changed in between is caught).
  String full = string_format(arena, "%s/%s", server->root, name);
  char real[PATH_MAX];
  if (!realpath((const char *)full.data, real) || !real_path_inside(server, real)) return -1;
  int fd = openat(root_fd, name, flags);
  if (fd < 0) return -1;
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t size = readlink(link, real, sizeof real - 1);
  if (size <= 0) {
    close(fd);
    return -1;
  }
  real[size] = 0;
  if (!real_path_inside(server, real)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads size bytes from the start of the file; the bytes read.
static u64 read_exactly(int fd, u8 *buffer, u64 size) {
  u64 done = 0;
  while (done < size) {
    ssize_t got = pread(fd, buffer + done, size - done, (off_t)done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += (u64)got;
  }
  return done;
}

// Where the inserted bytes go: before the last "</body>" (any letter
// case), or at the end.
static u64 insertion_point(String html) {
  static const char kClose[] = "</body>";
  const u64 size = sizeof kClose - 1;
  for (u64 p = html.size >= size ? html.size - size + 1 : 0; p > 0; --p) {
    if (string_match(String{html.data + p - 1, size}, S(kClose), MatchCaseInsensitive)) return p - 1;
  }
  return html.size;
}

// The whole file in the arena, with the inserted bytes when it is HTML.
static String served_bytes(PreviewServer *server, Arena *arena, int fd, u64 size, const ContentTypeRow *type) {
  String insert = type->kind == ContentHtml ? server->inserted_html : String{};
  u8 *buffer = PUSH_ARRAY_NO_ZERO(arena, u8, size + insert.size + 1);
  String file = {buffer, read_exactly(fd, buffer, size)};
  if (insert.size == 0) return file;
  u64 at = insertion_point(file);
  memmove(buffer + at + insert.size, buffer + at, file.size - at);
  memcpy(buffer + at, insert.data, insert.size);
  return String{buffer, file.size + insert.size};
}

static XXH128_hash_t hash_of_file(int fd, Arena *arena, u64 size) {
  XXH3_state_t state;
  XXH3_INITSTATE(&state);
  XXH3_128bits_reset(&state);
  u8 *piece = PUSH_ARRAY_NO_ZERO(arena, u8, kHashPieceSize);
  for (u64 at = 0; at < size;) {
    ssize_t got = pread(fd, piece, MIN(kHashPieceSize, size - at), (off_t)at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    XXH3_128bits_update(&state, piece, (size_t)got);
    at += (u64)got;
  }
  return XXH3_128bits_digest(&state);
}

// A regular file, open: 304 when the client holds these bytes, else the
// bytes. Takes the arena and the file.
static MHD_Result answer_open_file(PreviewServer *server, MHD_Connection *connection, Arena *arena, int fd,
                                   u64 size, String served_name) {
  const ContentTypeRow *type = content_type_of(served_name);
  const char *if_none_match = server->mhd.lookup_connection_value(connection, MHD_HEADER_KIND, "If-None-Match");
  MHD_Response *response = 0;
  Etag etag;
  if (type->kind == ContentHtml || size <= kWholeFileLimit) {
    String bytes = served_bytes(server, arena, fd, size, type);
    close(fd);
    etag = etag_from_hash(XXH3_128bits(bytes.data, bytes.size));
    if (etag_listed(if_none_match, &etag)) {
      arena_release(arena);
      return answer_not_modified(server, connection, &etag);
    }
    response = server->mhd.create_response_from_buffer_with_free_callback_cls(bytes.size, bytes.data, release_arena,
                                                                              arena);
    if (!response) arena_release(arena);
  } else {
    etag = etag_from_hash(hash_of_file(fd, arena, size));
    arena_release(arena);
    if (etag_listed(if_none_match, &etag)) {
      close(fd);
      return answer_not_modified(server, connection, &etag);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    response = server->mhd.create_response_from_fd64(size, fd);  // the library closes the file
    if (!response) close(fd);
  }
  if (!response) return MHD_NO;
  server->mhd.add_response_header(response, "Content-Type", type->type);
  server->mhd.add_response_header(response, "ETag", etag.text);
  add_common_headers(server, response);
  return queue_and_release(server, connection, 200, response);
}

enum OpenedKind : u32 {
  OpenedNothing,
  OpenedFile,
  OpenedFolder,
};

struct Opened {
  OpenedKind kind;
  int fd;  // an open regular file; -1 otherwise
  u64 size;
};

static Opened open_served(PreviewServer *server, Arena *arena, int root_fd, String relative) {
  Opened opened = {OpenedNothing, -1, 0};
  int fd = open_beneath(server, arena, root_fd, relative);
  if (fd < 0) return opened;
  struct stat properties;
  if (fstat(fd, &properties) != 0) {
    close(fd);
    return opened;
  }
  if (S_ISREG(properties.st_mode)) {
    opened = Opened{OpenedFile, fd, (u64)properties.st_size};
  } else {
    close(fd);
    if (S_ISDIR(properties.st_mode)) opened.kind = OpenedFolder;
  }
  return opened;
}

// A missing file: the folder's 404.html when it has one (read whole, with
// the inserted bytes), else the server's own page. Takes the arena.
static MHD_Result answer_missing(PreviewServer *server, MHD_Connection *connection, Arena *arena, int root_fd) {
  Opened page = open_served(server, arena, root_fd, S("404.html"));
  if (page.kind != OpenedFile || page.size > kWholeFileLimit) {
    if (page.fd >= 0) close(page.fd);
    arena_release(arena);
    return answer_not_found(server, connection);
  }
  const ContentTypeRow *type = content_type_of(S("404.html"));
  String bytes = served_bytes(server, arena, page.fd, page.size, type);
  close(page.fd);
  MHD_Response *response =
      server->mhd.create_response_from_buffer_with_free_callback_cls(bytes.size, bytes.data, release_arena, arena);
  if (!response) {
    arena_release(arena);
    return MHD_NO;
  }
  server->mhd.add_response_header(response, "Content-Type", type->type);
  add_common_headers(server, response);
  return queue_and_release(server, connection, 404, response);
}

// The last name of a path holds no ".".
static bool path_lacks_extension(String relative) {
  for (u64 i = relative.size; i > 0 && relative.data[i - 1] != '/'; --i) {
    if (relative.data[i - 1] == '.') return false;
  }
  return relative.size > 0;
}

// Takes the arena.
static MHD_Result answer_beneath(PreviewServer *server, MHD_Connection *connection, Arena *arena, int root_fd,
                                 ServedPath path, String target) {
  if (path.kind == ServedPathHidden) return answer_missing(server, connection, arena, root_fd);
  Opened opened = open_served(server, arena, root_fd, path.relative);
  String served_name = path.relative;
  if (opened.kind == OpenedFolder && path.kind == ServedPathFile) {
    MHD_Result result = answer_folder_redirect(server, connection, arena, target);
    arena_release(arena);
    return result;
  }
  if (opened.kind == OpenedFolder) {
    served_name = path.relative.size ? string_format(arena, "%S/index.html", path.relative) : S("index.html");
    opened = open_served(server, arena, root_fd, served_name);
  } else if (opened.kind == OpenedFile && path.kind == ServedPathFolder) {  // "/a.html/"
    close(opened.fd);
    opened = Opened{OpenedNothing, -1, 0};
  } else if (opened.kind == OpenedNothing && path.kind == ServedPathFile &&
             path_lacks_extension(path.relative)) {  // "/notes/a": a.html
    served_name = string_format(arena, "%S.html", path.relative);
    opened = open_served(server, arena, root_fd, served_name);
  }
  if (opened.kind != OpenedFile) {
    if (opened.fd >= 0) close(opened.fd);
    return answer_missing(server, connection, arena, root_fd);
  }
  return answer_open_file(server, connection, arena, opened.fd, opened.size, served_name);
}

// Takes the arena.
static MHD_Result answer_file(PreviewServer *server, MHD_Connection *connection, Arena *arena, String target) {
  ServedPath path = served_path_from_target(arena, target);
  if (path.kind == ServedPathRefused) {
    arena_release(arena);
    return answer_bad_request(server, connection);
  }
  int root_fd = open(server->root, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root_fd < 0) {
    arena_release(arena);
    return answer_not_found(server, connection);
  }
  MHD_Result result = answer_beneath(server, connection, arena, root_fd, path, target);
  close(root_fd);
  return result;
}

//------------------------------------------------------------------------------
// Event streams

// Appends a copy of the text to the stream's unsent pieces and wakes the
// stream; a stream too far behind is ended instead. Under the mutex.
static void stream_append(PreviewServer *server, EventStream *stream, String text) {
  if (stream->ended) return;
  if (stream->unsent_size + text.size > kStreamUnsentLimit) {
    stream->ended = 1;
  } else {
    list_push(stream->arena, &stream->unsent, string_copy(stream->arena, text));
    stream->unsent_size += text.size;
  }
  if (stream->suspended) {
    stream->suspended = 0;
    server->mhd.resume_connection(stream->connection);
  }
}

// Moves up to max unsent bytes into buffer; rolls the arena back once all
// are sent. Under the mutex.
static u64 stream_take(EventStream *stream, u8 *buffer, u64 max) {
  u64 taken = 0;
  while (stream->unsent.first && taken < max) {
    String piece = stream->unsent.first->string;
    u64 size = MIN(piece.size - stream->first_sent, max - taken);
    memcpy(buffer + taken, piece.data + stream->first_sent, size);
    taken += size;
    stream->first_sent += size;
    if (stream->first_sent == piece.size) {
      stream->unsent.first = stream->unsent.first->next;
      stream->first_sent = 0;
    }
  }
  stream->unsent_size -= taken;
  if (!stream->unsent.first) {
    stream->unsent = StringList{};
    arena_pop_to(stream->arena, stream->arena_start);
  }
  return taken;
}

// Whether the client closed its end. The library does not look while a
// connection is suspended, and a write to a socket whose client closed it
// only fails on the write after, so this is looked at before each suspend.
static bool client_left(int socket) {
  if (socket < 0) return false;
  u8 byte;
  ssize_t got = recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// The library asks for more of the body: the unsent bytes, or (with none)
// the connection is suspended until an event comes, or the stream ends.
static ssize_t stream_read(void *cls, uint64_t position, char *buffer, size_t max) {
  EventStream *stream = (EventStream *)cls;
  PreviewServer *server = stream->server;
  mutex_lock(server->mutex);
  ssize_t result = MHD_CONTENT_READER_END_OF_STREAM;
  if (!stream->ended && !server->stopping) {
    result = (ssize_t)stream_take(stream, (u8 *)buffer, max);
    if (result == 0 && client_left(stream->socket)) {
      result = MHD_CONTENT_READER_END_OF_STREAM;
    } else if (result == 0) {
      stream->suspended = 1;
      server->mhd.suspend_connection(stream->connection);
    }
  }
  mutex_unlock(server->mutex);
  return result;
}

// The library has let go of the stream's answer (connection closed, or the
// server stopping).
static void stream_free(void *cls) {
  EventStream *stream = (EventStream *)cls;
  PreviewServer *server = stream->server;
  mutex_lock(server->mutex);
  if (stream->previous) {
    stream->previous->next = stream->next;
  } else {
    server->first_stream = stream->next;
  }
  if (stream->next) {
    stream->next->previous = stream->previous;
  } else {
    server->last_stream = stream->previous;
  }
  --server->stream_count;
  mutex_unlock(server->mutex);
  arena_release(stream->arena);
}

static MHD_Result answer_event_stream(PreviewServer *server, MHD_Connection *connection) {
  Arena *arena = arena_create_sized(MB(4), KB(16));
  EventStream *stream = PUSH_STRUCT(arena, EventStream);
  stream->server = server;
  stream->connection = connection;
  const MHD_ConnectionInfo *info = server->mhd.get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  stream->socket = info ? info->connect_fd : -1;
  stream->arena = arena;
  stream->arena_start = arena_pos(arena);
  mutex_lock(server->mutex);
  if (server->stopping) {
    mutex_unlock(server->mutex);
    arena_release(arena);
    return answer_text(server, connection, 503, S("Stopping\n"), "text/plain; charset=utf-8");
  }
  for (EventStream *other = server->first_stream; other; other = other->next) {
    stream_append(server, other, S(kStreamPing));
  }
  stream->previous = server->last_stream;
  if (server->last_stream) {
    server->last_stream->next = stream;
  } else {
    server->first_stream = stream;
  }
  server->last_stream = stream;
  ++server->stream_count;
  stream_append(server, stream, S(kStreamGreeting));
  if (server->kept_event.size) stream_append(server, stream, server->kept_event);
  mutex_unlock(server->mutex);
  // From here on the answer owns the stream: releasing the answer, on any
  // path, calls stream_free.
  MHD_Response *response =
      server->mhd.create_response_from_callback(MHD_SIZE_UNKNOWN, KB(4), stream_read, stream, stream_free);
  if (!response) {
    stream_free(stream);
    return MHD_NO;
  }
  server->mhd.add_response_header(response, "Content-Type", "text/event-stream");
  add_common_headers(server, response);
  return queue_and_release(server, connection, 200, response);
}

// "event: <name>\n", one "data: <line>\n" per line of data (lines end at
// CR LF, LF or CR, as a browser reads them), then an empty line. Written in
// two passes, sizing then copying, so that no scratch memory is needed
// whichever thread sends.
static String event_text(Arena *arena, String name, String data) {
  u8 *out = 0;
  u64 size = 0;
  for (u32 pass = 0; pass < 2; ++pass) {
    if (pass == 1) out = PUSH_ARRAY_NO_ZERO(arena, u8, size + 1);
    u64 at = 0;
    auto put = [&](String piece) {
      if (out) memcpy(out + at, piece.data, piece.size);
      at += piece.size;
    };
    put(S("event: "));
    for (u64 i = 0; i < name.size; ++i) {
      if (name.data[i] != '\r' && name.data[i] != '\n') put(String{name.data + i, 1});
    }
    put(S("\n"));
    for (u64 start = 0;;) {
      u64 stop = start;
      while (stop < data.size && data.data[stop] != '\r' && data.data[stop] != '\n') ++stop;
      put(S("data: "));
      put(substring(data, IndexRange{start, stop}));
      put(S("\n"));
      if (stop == data.size) break;
      start = stop + (data.data[stop] == '\r' && stop + 1 < data.size && data.data[stop + 1] == '\n' ? 2 : 1);
    }
    put(S("\n"));
    size = at;
  }
  out[size] = 0;
  return String{out, size};
}

void preview_server_send_event(PreviewServer *server, String name, String data, u32 flags) {
  if (server->status != PreviewServerRunning) return;
  mutex_lock(server->mutex);
  if (!server->stopping) {
    arena_pop_to(server->event_arena, server->event_arena_start);
    String text = event_text(server->event_arena, name, data);
    server->kept_event = (flags & PreviewEventKeep) ? text : String{};
    for (EventStream *stream = server->first_stream; stream; stream = stream->next) {
      stream_append(server, stream, text);
    }
  }
  mutex_unlock(server->mutex);
}

//------------------------------------------------------------------------------
// Requests

// Paths reach answer_request as sent: served_path_from_target decodes them.
static size_t keep_escapes(void *cls, MHD_Connection *connection, char *text) { return strlen(text); }

// Up to kRefusalTextSize bytes of the text, control bytes as "?".
static void keep_text(KeptText *kept, const char *text) {
  kept->size = 0;
  for (const char *c = text; c && *c && kept->size < kRefusalTextSize; ++c) {
    u8 byte = (u8)*c;
    kept->bytes[kept->size++] = byte < 0x20 || byte == 0x7F ? '?' : byte;
  }
}

static void note_refusal(PreviewServer *server, const char *method, const char *url, const char *host) {
  mutex_lock(server->mutex);
  if (!server->refused) {
    server->refused = 1;
    keep_text(&server->refused_method, method);
    keep_text(&server->refused_target, url);
    keep_text(&server->refused_host, host);
  }
  mutex_unlock(server->mutex);
}

bool preview_server_take_refusal(PreviewServer *server, Arena *arena, PreviewRefusal *refusal) {
  if (server->status != PreviewServerRunning) return false;
  mutex_lock(server->mutex);
  bool first = server->refused && !server->refusal_taken;
  if (first) {
    server->refusal_taken = 1;
    refusal->method = string_copy(arena, String{server->refused_method.bytes, server->refused_method.size});
    refusal->target = string_copy(arena, String{server->refused_target.bytes, server->refused_target.size});
    refusal->host = string_copy(arena, String{server->refused_host.bytes, server->refused_host.size});
  }
  mutex_unlock(server->mutex);
  return first;
}

// Whether the request names a host the server answers for. A request
// without Host gets here only as HTTP/1.0 (the library refuses it in
// HTTP/1.1).
static bool host_allowed(PreviewServer *server, Arena *arena, const char *host) {
  if (!host) return true;
  String name = host_name_of(arena, string_from_cstring(host));
  if (name.size == 0) return false;
  for (StringNode *node = server->allowed_hosts.first; node; node = node->next) {
    if (string_equal(node->string, name)) return true;
  }
  return false;
}

static MHD_Result answer_request(void *cls, MHD_Connection *connection, const char *url, const char *method,
                                 const char *version, const char *upload_data, size_t *upload_data_size,
                                 void **request_state) {
  PreviewServer *server = (PreviewServer *)cls;
  Arena *arena = arena_create_sized(MB(64), KB(64));
  const char *host = server->mhd.lookup_connection_value(connection, MHD_HEADER_KIND, "Host");
  if (!host_allowed(server, arena, host)) {
    arena_release(arena);
    note_refusal(server, method, url, host);
    return answer_text(server, connection, 403, S(kHostRefusedText), "text/plain; charset=utf-8");
  }
  if (strcmp(method, "GET") != 0 && strcmp(method, "HEAD") != 0) {
    arena_release(arena);
    return answer_text(server, connection, 405, S("Method not allowed\n"), "text/plain; charset=utf-8");
  }
  String target = string_from_cstring(url);
  if (string_equal(target, S(PREVIEW_EVENTS_PATH))) {
    arena_release(arena);
    return answer_event_stream(server, connection);
  }
  return answer_file(server, connection, arena, target);
}

//------------------------------------------------------------------------------
// Start and stop

struct ListenAddress {
  sockaddr_storage storage;
  socklen_t size;
  int family;
};

static bool listen_address_from_text(String text, u16 port, ListenAddress *address) {
  char buffer[64];
  if (text.size == 0) text = S("127.0.0.1");
  if (text.size >= sizeof buffer) return false;
  memcpy(buffer, text.data, text.size);
  buffer[text.size] = 0;
  *address = {};
  sockaddr_in *v4 = (sockaddr_in *)&address->storage;
  if (inet_pton(AF_INET, buffer, &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    address->size = sizeof *v4;
    address->family = AF_INET;
    return true;
  }
  sockaddr_in6 *v6 = (sockaddr_in6 *)&address->storage;
  if (inet_pton(AF_INET6, buffer, &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    address->size = sizeof *v6;
    address->family = AF_INET6;
    return true;
  }
  return false;
}

// A listening socket; -1 with errno set when the address cannot be bound.
static int listen_on(const ListenAddress *address) {
  int fd = socket(address->family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(fd, (const sockaddr *)&address->storage, address->size) != 0 || listen(fd, SOMAXCONN) != 0) {
    int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

static u16 port_of_socket(int fd) {
  sockaddr_storage bound = {};
  socklen_t size = sizeof bound;
  if (getsockname(fd, (sockaddr *)&bound, &size) != 0) return 0;
  if (bound.ss_family == AF_INET) return ntohs(((sockaddr_in *)&bound)->sin_port);
  return ntohs(((sockaddr_in6 *)&bound)->sin6_port);
}

static String not_found_page(Arena *arena, String inserted_html) {
  return string_format(arena,
                       "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Not found</title></head>"
                       "<body><h1>Not found</h1><p>Nothing is served at this address.</p>%S</body></html>\n",
                       inserted_html);
}

// Raises the process's limit of open descriptors to what the system
// allows (at most kMostDescriptors); the limit now.
static u64 raise_descriptor_limit(void) {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  rlim_t wanted = MIN(limit.rlim_max, (rlim_t)kMostDescriptors);
  if (limit.rlim_cur < wanted) {
    rlimit raised = {wanted, limit.rlim_max};
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit.rlim_cur = wanted;
  }
  return (u64)limit.rlim_cur;
}

PreviewServer *preview_server_listen(Arena *arena, const PreviewServerOptions *options) {
  PreviewServer *server = PUSH_STRUCT(arena, PreviewServer);
  server->arena = arena;
  server->status = PreviewServerCannotStart;
  server->listen_socket = -1;
  ListenAddress address;
  if (!listen_address_from_text(options->bind_address, options->port, &address)) {
    server->status = PreviewServerBadAddress;
    return server;
  }
  String root = string_copy(arena, options->root.size ? options->root : S("."));
  server->root = (const char *)root.data;
  server->without_openat2 = options->without_openat2;
  if (!mhd_load(&server->mhd)) {
    server->status = PreviewServerNoLibrary;
    return server;
  }
  u64 descriptors = raise_descriptor_limit();
  server->listen_socket = listen_on(&address);
  if (server->listen_socket < 0) {
    server->status = PreviewServerCannotListen;
    server->system_error = errno;
    return server;
  }
  server->port = port_of_socket(server->listen_socket);
  server->threads = options->threads ? options->threads : (u32)MAX(processor_count(), 2);
  server->max_connections = options->max_connections
                                ? options->max_connections
                                : (u32)MIN((u64)kDefaultMaxConnections, MAX(descriptors / 2, (u64)64));
  String bind = options->bind_address.size ? options->bind_address : S("127.0.0.1");
  server->allowed_hosts = allowed_hosts(arena, options, bind);
  server->inserted_html = string_copy(arena, options->inserted_html);
  server->not_found_page = not_found_page(arena, options->inserted_html);
  server->mutex = mutex_create();
  server->status = PreviewServerListening;
  return server;
}

// The gate hands each connection whose request head has come to the
// library, which closes it when it cannot take it.
static void hand_to_library(void *context, int socket, const void *address, u32 address_size) {
  PreviewServer *server = (PreviewServer *)context;
  server->mhd.add_connection(server->daemon, socket, (const sockaddr *)address, address_size);
}

void preview_server_serve(PreviewServer *server) {
  if (server->status != PreviewServerListening) return;
  int root_fd = open(server->root, O_PATH | O_DIRECTORY | O_CLOEXEC);
  char real[PATH_MAX];
  if (root_fd < 0 || !realpath(server->root, real)) {
    if (root_fd >= 0) close(root_fd);
    close(server->listen_socket);
    server->listen_socket = -1;
    server->status = PreviewServerNoFolder;
    return;
  }
  server->real_root = string_copy(server->arena, string_from_cstring(real));
  server->beneath = !server->without_openat2 && openat2_works(root_fd);
  close(root_fd);
  server->event_arena = arena_create_sized(MB(64), KB(64));
  server->event_arena_start = arena_pos(server->event_arena);

  MHD_OptionItem items[] = {
      {MHD_OPTION_THREAD_POOL_SIZE, server->threads, 0},
      {MHD_OPTION_CONNECTION_LIMIT, server->max_connections, 0},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, (intptr_t)kConnectionMemory, 0},
      {MHD_OPTION_CONNECTION_TIMEOUT, kIdleTimeoutSeconds, 0},
      {MHD_OPTION_STRICT_FOR_CLIENT, 1, 0},
      {MHD_OPTION_UNESCAPE_CALLBACK, (intptr_t)keep_escapes, 0},
      {MHD_OPTION_END, 0, 0},
  };
  u32 flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_NO_LISTEN_SOCKET |
              MHD_USE_ITC;
  server->daemon = server->mhd.start_daemon(flags, 0, 0, 0, answer_request, server, MHD_OPTION_ARRAY, items,
                                            MHD_OPTION_END);
  if (server->daemon) server->gate = request_gate_start(server->listen_socket, hand_to_library, server, 0);
  if (!server->gate) {
    if (server->daemon) server->mhd.stop_daemon(server->daemon);
    server->daemon = 0;
    arena_release(server->event_arena);
    server->event_arena = 0;
    close(server->listen_socket);
    server->listen_socket = -1;
    server->status = PreviewServerCannotStart;
    return;
  }
  server->status = PreviewServerRunning;
}

PreviewServer *preview_server_start(Arena *arena, const PreviewServerOptions *options) {
  PreviewServer *server = preview_server_listen(arena, options);
  preview_server_serve(server);
  return server;
}

void preview_server_stop(PreviewServer *server) {
  if (server->stopped) return;
  if (server->status == PreviewServerListening) {
    close(server->listen_socket);
    server->stopped = 1;
    return;
  }
  if (server->status != PreviewServerRunning) return;
  // No connection is handed over from here on.
  request_gate_stop(server->gate);
  server->gate = 0;
  mutex_lock(server->mutex);
  server->stopping = 1;
  for (EventStream *stream = server->first_stream; stream; stream = stream->next) {
    stream->ended = 1;
    if (stream->suspended) {
      stream->suspended = 0;
      server->mhd.resume_connection(stream->connection);
    }
  }
  mutex_unlock(server->mutex);
  server->mhd.stop_daemon(server->daemon);
  server->daemon = 0;
  close(server->listen_socket);
  server->listen_socket = -1;
  arena_release(server->event_arena);
  server->event_arena = 0;
  server->stopped = 1;
}
