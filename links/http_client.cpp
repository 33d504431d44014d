// The HTTP client on libcurl.
//
// Session: one curl share handle holds the cookie store of the whole run, so
// the consent answer's cookies go out with every later request. It is opened
// on the first request, never at process start, and lives until exit; so is
// libcurl itself, loaded then, so that a run without link checks never loads
// it and the many libraries it needs.
//
// Request: one easy handle per call. Redirects are followed here rather than
// inside curl so that the policy (never from https to http, at most ten hops)
// and the head of the last response are exactly what the caller sees. Time-
// outs: connect (name resolution and TLS included) 5000 ms; sending and
// receiving each give up after 2000 ms without progress.
#include "links/http_client.h"

#include <curl/curl.h>
#include <stdlib.h>

#include "foundation/format.h"
#include "platform/libraries.h"
#include "platform/startup.h"
#include "platform/threads.h"

//------------------------------------------------------------------------------
// libcurl, loaded at run time

struct CurlApi {
  CURLcode (*global_init)(long flags);
  CURLSH *(*share_init)(void);
  CURLSHcode (*share_setopt)(CURLSH *share, CURLSHoption option, ...);
  CURL *(*easy_init)(void);
  CURLcode (*easy_setopt)(CURL *curl, CURLoption option, ...);
  CURLcode (*easy_getinfo)(CURL *curl, CURLINFO info, ...);
  CURLcode (*easy_perform)(CURL *curl);
  void (*easy_cleanup)(CURL *curl);
  curl_slist *(*slist_append)(curl_slist *list, const char *text);
  void (*slist_free_all)(curl_slist *list);
};

static CurlApi g_curl;

// Each entry of the table and the symbol that fills it.
struct CurlSymbol {
  const char *name;
  void **slot;
};

// True when the library and every function were found.
static bool curl_load(void) {
  SharedLibrary library = library_open("libcurl.so.4");
  if (!library_valid(library)) return false;
  const CurlSymbol symbols[] = {
      {"curl_global_init", (void **)&g_curl.global_init},
      {"curl_share_init", (void **)&g_curl.share_init},
      {"curl_share_setopt", (void **)&g_curl.share_setopt},
      {"curl_easy_init", (void **)&g_curl.easy_init},
      {"curl_easy_setopt", (void **)&g_curl.easy_setopt},
      {"curl_easy_getinfo", (void **)&g_curl.easy_getinfo},
      {"curl_easy_perform", (void **)&g_curl.easy_perform},
      {"curl_easy_cleanup", (void **)&g_curl.easy_cleanup},
      {"curl_slist_append", (void **)&g_curl.slist_append},
      {"curl_slist_free_all", (void **)&g_curl.slist_free_all},
  };
  for (const CurlSymbol &symbol : symbols) {
    *symbol.slot = library_symbol(library, symbol.name);
    if (!*symbol.slot) return false;
  }
  return true;
}

//------------------------------------------------------------------------------
// Session

struct HttpSession {
  CURLSH *share;
  Mutex *locks[CURL_LOCK_DATA_LAST];
  String ca_file;  // extra CA bundle to trust; empty for the system's only
  bool ready;
};

static void share_lock(CURL *, curl_lock_data data, curl_lock_access, void *user) {
  HttpSession *session = (HttpSession *)user;
  mutex_lock(session->locks[data < CURL_LOCK_DATA_LAST ? data : 0]);
}

static void share_unlock(CURL *, curl_lock_data data, void *user) {
  HttpSession *session = (HttpSession *)user;
  mutex_unlock(session->locks[data < CURL_LOCK_DATA_LAST ? data : 0]);
}

static HttpSession *session_open(void) {
  Arena *arena = arena_create_sized(KB(64), KB(4));
  HttpSession *session = PUSH_STRUCT(arena, HttpSession);
  for (u32 i = 0; i < CURL_LOCK_DATA_LAST; ++i) session->locks[i] = mutex_create();
  String ca_file = environment_value("ZET_CA_FILE");
  if (ca_file.size) session->ca_file = string_copy(arena, ca_file);
  if (!curl_load() || g_curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return session;
  session->share = g_curl.share_init();
  if (!session->share) return session;
  g_curl.share_setopt(session->share, CURLSHOPT_LOCKFUNC, share_lock);
  g_curl.share_setopt(session->share, CURLSHOPT_UNLOCKFUNC, share_unlock);
  g_curl.share_setopt(session->share, CURLSHOPT_USERDATA, session);
  g_curl.share_setopt(session->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  g_curl.share_setopt(session->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  session->ready = true;
  return session;
}

static HttpSession *session_get(void) {
  static HttpSession *session = session_open();
  return session;
}

//------------------------------------------------------------------------------
// Failure kinds

struct FailureRow {
  u32 kind;
  StringLiteral text;
};

static constexpr FailureRow kFailures[] = {
    {FailureNone, ""},
    {FailureSecure, "couldn't connect (HTTPS protocol)"},
    {FailureResolve, ""},
    {FailureProtocol, "wrong protocol used"},
    {FailureTimeout, "timed out"},
};

String failure_text(u32 failure) {
  if (failure >= ARRAY_COUNT(kFailures)) return String{};
  return string_from_literal(kFailures[failure].text);
}

static u32 failure_from_curl(CURLcode code) {
  switch (code) {
    case CURLE_OK: return FailureNone;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED: return FailureSecure;
    case CURLE_COULDNT_RESOLVE_HOST: return FailureResolve;
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
    case CURLE_UNSUPPORTED_PROTOCOL:  // also an HTTP/0.9 reply, i.e. no HTTP at all
      return FailureProtocol;
    case CURLE_OPERATION_TIMEDOUT: return FailureTimeout;
    default: return FailureNone;
  }
}

//------------------------------------------------------------------------------
// Request target

static constexpr StringLiteral kVerbs[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH"};

static String verb_from_method(u32 method) {
  return string_from_literal(kVerbs[method < ARRAY_COUNT(kVerbs) ? method : 0]);
}

struct SchemePort {
  StringLiteral scheme;
  u32 port;
};

static constexpr SchemePort kSchemePorts[] = {
    {"https://", 443},
    {"http://", 80},
    {"ftp://", 21},
    {"ssh://", 22},
};

static u32 port_from_scheme(String scheme) {
  for (const SchemePort &row : kSchemePorts) {
    if (string_match(string_from_literal(row.scheme), scheme, MatchCaseInsensitive)) return row.port;
  }
  return 443;
}

// 0 unless the text is a plain decimal number from 1 to 65535.
static u32 port_from_text(String text) {
  if (text.size == 0 || text.size > 5) return 0;
  u32 value = 0;
  for (u64 i = 0; i < text.size; ++i) {
    if (!char_is_digit(text.data[i])) return 0;
    value = value * 10 + (text.data[i] - '0');
  }
  return value <= 65535 ? value : 0;
}

static bool is_plain_http(String scheme) { return string_match(S("http://"), scheme, MatchCaseInsensitive); }
static bool is_https(String scheme) { return string_match(S("https://"), scheme, MatchCaseInsensitive); }

// Plain "http://" goes over plain HTTP on its port. Otherwise TLS is used for
// "https://", and for every other scheme unless the request is exact.
static bool uses_tls(String scheme, u32 exact) {
  if (is_https(scheme)) return true;
  if (is_plain_http(scheme)) return false;
  return exact == 0;
}

static bool host_is_clean(String host) {
  if (host.size == 0) return false;
  for (u64 i = 0; i < host.size; ++i) {
    u8 c = host.data[i];
    if (c <= 0x20 || c == 0x7F || c == '@' || c == '\\' || c == '?' || c == '#') return false;
  }
  return true;
}

// Blanks, control bytes and bytes above 0x7E are percent-encoded, as a
// browser does before sending a path.
static String escaped_path(Arena *arena, String path) {
  StringList pieces = {};
  u64 run_start = 0;
  for (u64 i = 0; i < path.size; ++i) {
    u8 c = path.data[i];
    if (c > 0x20 && c < 0x7F) continue;
    list_push(arena, &pieces, substring(path, IndexRange{run_start, i}));
    list_push_format(arena, &pieces, "%%%02X", (unsigned)c);
    run_start = i + 1;
  }
  list_push(arena, &pieces, string_skip(path, run_start));
  return string_join(arena, &pieces, 0);
}

// The address handed to the client: scheme by the TLS rule, host, port when
// it is not the default of that scheme (or was written), and the path. Empty
// when the URL cannot name a server.
static String request_address(Arena *arena, String url, u32 exact) {
  UrlParts parts = url_parts(url);
  if (!host_is_clean(parts.host)) return String{};
  u32 port = parts.port_text.size ? port_from_text(parts.port_text) : port_from_scheme(parts.scheme);
  if (port == 0) return String{};
  bool tls = uses_tls(parts.scheme, exact);
  u32 default_port = tls ? 443 : 80;
  // url_parts ignores a trailing "/" (it serves to compare targets); the
  // request asks for the address as written, since "/a" and "/a/" may differ.
  String path = parts.path;
  if (path.size && url.data[url.size - 1] == '/') path.size += 1;
  path = escaped_path(arena, path);
  if (path.size == 0 || path.data[0] != '/') path = string_format(arena, "/%S", path);
  if (parts.port_text.size == 0 && port == default_port) {
    return string_format(arena, "%s%S%S", tls ? "https://" : "http://", parts.host, path);
  }
  return string_format(arena, "%s%S:%u%S", tls ? "https://" : "http://", parts.host, port, path);
}

//------------------------------------------------------------------------------
// Request headers

static void push_header(Arena *arena, curl_slist **headers, String line) {
  String terminated = string_copy(arena, line);
  if (curl_slist *grown = g_curl.slist_append(*headers, (const char *)terminated.data)) *headers = grown;
}

static bool has_header(curl_slist *headers, String name) {
  for (curl_slist *node = headers; node; node = node->next) {
    if (string_starts_with(string_from_cstring(node->data), name, MatchCaseInsensitive)) return true;
  }
  return false;
}

// User-Agent, Content-Type when given, Accept, then the extra block without
// its first line. Headers the client would add on its own (a form's content
// type, "Expect") are switched off unless the caller gave them.
static curl_slist *request_headers(Arena *arena, const RequestOptions *options) {
  curl_slist *headers = 0;
  push_header(arena, &headers, string_format(arena, "User-Agent: %S", options->user_agent));
  if (options->content_type.size) {
    push_header(arena, &headers, string_format(arena, "Content-Type: %S", options->content_type));
  }
  push_header(arena, &headers, string_format(arena, "Accept: %S", options->accept));
  String rest = parse_status_line(options->extra_headers).rest;
  while (rest.size) {
    u64 end = string_find(rest, S("\r\n"), 0, 0);
    String line = string_prefix(rest, end);
    if (line.size) push_header(arena, &headers, line);
    rest = string_skip(rest, end + 2);
  }
  if (!has_header(headers, S("Content-Type:"))) push_header(arena, &headers, S("Content-Type:"));
  if (!has_header(headers, S("Expect:"))) push_header(arena, &headers, S("Expect:"));
  return headers;
}

//------------------------------------------------------------------------------
// Response collection

struct ResponseSink {
  Arena *arena;
  StringList head_lines;
  bool head_complete;
  StringList body;
  bool read_body;
};

static size_t on_header(char *data, size_t size, size_t count, void *user) {
  ResponseSink *sink = (ResponseSink *)user;
  u64 length = (u64)size * count;
  String line = string_of(data, length);
  while (line.size && (line.data[line.size - 1] == '\n' || line.data[line.size - 1] == '\r')) line.size -= 1;
  if (string_starts_with(line, S("HTTP/"))) {
    sink->head_lines = StringList{};
    sink->head_complete = false;
    sink->body = StringList{};
  }
  if (line.size == 0) {
    sink->head_complete = true;
  } else {
    list_push_format(sink->arena, &sink->head_lines, "%S\r\n", line);
  }
  return length;
}

// Without read body the transfer ends at the first body byte.
static size_t on_body(char *data, size_t size, size_t count, void *user) {
  ResponseSink *sink = (ResponseSink *)user;
  u64 length = (u64)size * count;
  if (!sink->read_body) return 0;
  list_push(sink->arena, &sink->body, string_copy(sink->arena, string_of(data, length)));
  return length;
}

//------------------------------------------------------------------------------
// Request

#define HTTP_MAX_REDIRECTS 10

static void set_method(CURL *curl, u32 method, String body) {
  g_curl.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, (const char *)0);
  g_curl.easy_setopt(curl, CURLOPT_NOBODY, 0L);
  g_curl.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  if (method == MethodHead) {
    g_curl.easy_setopt(curl, CURLOPT_NOBODY, 1L);
    return;
  }
  if (method == MethodPost || body.size) {
    g_curl.easy_setopt(curl, CURLOPT_POST, 1L);
    g_curl.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)body.size);
    g_curl.easy_setopt(curl, CURLOPT_POSTFIELDS, body.size ? (const char *)body.data : "");
  }
  if (method != MethodGet && method != MethodPost && method < ARRAY_COUNT(kVerbs)) {
    g_curl.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, (const char *)verb_from_method(method).data);
  } else if (method == MethodGet && body.size) {
    g_curl.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
  }
}

static void set_fixed_options(CURL *curl, HttpSession *session, ResponseSink *sink, curl_slist *headers) {
  g_curl.easy_setopt(curl, CURLOPT_SHARE, session->share);
  g_curl.easy_setopt(curl, CURLOPT_COOKIEFILE, "");
  g_curl.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  g_curl.easy_setopt(curl, CURLOPT_PROXY, "");
  g_curl.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  g_curl.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  g_curl.easy_setopt(curl, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_1_1);
  g_curl.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, (long)HTTP_CONNECT_TIMEOUT_MS);
  g_curl.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  g_curl.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, (long)(HTTP_PROGRESS_TIMEOUT_MS / 1000));
  g_curl.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  g_curl.easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  g_curl.easy_setopt(curl, CURLOPT_HEADERDATA, sink);
  g_curl.easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  g_curl.easy_setopt(curl, CURLOPT_WRITEDATA, sink);
  if (session->ca_file.size) {
    // The extra bundle is trusted beside the system's certificate folder.
    g_curl.easy_setopt(curl, CURLOPT_CAINFO, (const char *)session->ca_file.data);
    g_curl.easy_setopt(curl, CURLOPT_CAPATH, "/etc/ssl/certs");
  }
}

// The method after a redirect answered with the given code, as browsers do.
static u32 method_after_redirect(u32 method, long code) {
  if (code == 303 && method != MethodHead) return MethodGet;
  if ((code == 301 || code == 302) && method == MethodPost) return MethodGet;
  return method;
}

static String curl_string_info(Arena *arena, CURL *curl, CURLINFO info) {
  char *text = 0;
  if (g_curl.easy_getinfo(curl, info, &text) != CURLE_OK || !text) return String{};
  return string_copy(arena, string_from_cstring(text));
}

// The next address to request, or empty when the answer is not followed.
static String redirect_target(Arena *arena, CURL *curl, String from) {
  long code = 0;
  g_curl.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  if (code < 300 || code > 399) return String{};
  String target = curl_string_info(arena, curl, CURLINFO_REDIRECT_URL);
  UrlParts parts = url_parts(target);
  if (!is_https(parts.scheme) && !is_plain_http(parts.scheme)) return String{};
  if (is_https(url_parts(from).scheme) && !is_https(parts.scheme)) return String{};
  return target;
}

static void apply_defaults(RequestOptions *options) {
  if (options->user_agent.size == 0) options->user_agent = S(HTTP_DEFAULT_USER_AGENT);
  if (options->accept.size == 0) options->accept = S(HTTP_DEFAULT_ACCEPT);
}

RequestResult http_request(Arena *arena, String url, String body, RequestOptions *options) {
  RequestResult result = {};
  apply_defaults(options);
  HttpSession *session = session_get();
  ArenaMark scratch = scratch_begin_avoiding(arena);
  String address = request_address(scratch.arena, url, options->exact);
  CURL *curl = session->ready && address.size ? g_curl.easy_init() : 0;
  if (!curl) {
    scratch_end(scratch);
    return result;
  }
  curl_slist *headers = request_headers(scratch.arena, options);
  ResponseSink sink = {};
  sink.arena = scratch.arena;
  sink.read_body = options->read_body != 0;
  set_fixed_options(curl, session, &sink, headers);

  u32 method = options->method < ARRAY_COUNT(kVerbs) ? options->method : (u32)MethodGet;
  String send_body = method == MethodHead ? String{} : body;
  CURLcode code = CURLE_OK;
  u64 start = clock_us();
  for (u32 hop = 0;; ++hop) {
    // Only the answer of the last request counts.
    sink.head_lines = StringList{};
    sink.head_complete = false;
    sink.body = StringList{};
    g_curl.easy_setopt(curl, CURLOPT_URL, (const char *)address.data);
    set_method(curl, method, send_body);
    code = g_curl.easy_perform(curl);
    // An abort at the first body byte, when the body is not wanted, is a
    // finished request.
    if (code == CURLE_WRITE_ERROR && !sink.read_body && sink.head_complete) code = CURLE_OK;
    if (code != CURLE_OK || options->exact || hop == HTTP_MAX_REDIRECTS) break;
    String next = redirect_target(scratch.arena, curl, address);
    if (next.size == 0) break;
    long status = 0;
    g_curl.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    method = method_after_redirect(method, status);
    if (method == MethodGet) send_body = String{};
    address = next;
  }
  result.elapsed = (clock_us() - start) / 1000;
  result.failure = failure_from_curl(code);
  if (sink.head_complete) result.head = string_join(arena, &sink.head_lines, 0);
  if (code == CURLE_OK && sink.read_body) result.body = string_join(arena, &sink.body, 0);
  result.final_url = curl_string_info(arena, curl, CURLINFO_EFFECTIVE_URL);
  g_curl.easy_cleanup(curl);
  g_curl.slist_free_all(headers);
  scratch_end(scratch);
  return result;
}
