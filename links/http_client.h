// The one-shot HTTP client: one request, its redirects followed by this
// system's own policy, and the answer's head and body. All requests of a run
// share one cookie store, opened (with libcurl, loaded then) by the first
// request; nothing touches the network before a request is made.
#pragma once

#include "foundation/url.h"

enum RequestMethod : u32 {
  MethodGet = 0,
  MethodHead = 1,
  MethodPost = 2,
  MethodPut = 3,
  MethodDelete = 4,
  MethodConnect = 5,
  MethodOptions = 6,
  MethodTrace = 7,
  MethodPatch = 8,
};

enum RequestFailure : u32 {
  FailureNone = 0,      // or any failure not listed
  FailureSecure = 1,    // TLS handshake or certificate
  FailureResolve = 2,   // name not resolved
  FailureProtocol = 3,  // refused, reset, or a reply that is not HTTP
  FailureTimeout = 4,
};

struct RequestOptions {
  u32 method;           // RequestMethod; other values mean GET
  String user_agent;    // empty: the default browser user agent
  String content_type;  // empty: no Content-Type header
  String accept;        // empty: "*/*"
  String extra_headers; // lines joined by CR LF; the first line is not sent
  u32 exact;            // 1: never follow redirects
  u32 read_body;
};

struct RequestResult {
  String head;       // status line and header lines of the last response
  String body;
  u32 failure;       // RequestFailure
  String final_url;  // after the redirects followed
  u64 elapsed;       // milliseconds; 0 when nothing was sent
};

#define HTTP_DEFAULT_USER_AGENT "Mozilla/5.0 (Windows NT 10.0; rv:109.0) Gecko/20100101 Firefox/115.0"
#define HTTP_DEFAULT_ACCEPT "*/*"
#define HTTP_CONNECT_TIMEOUT_MS 5000
#define HTTP_PROGRESS_TIMEOUT_MS 2000

// One synchronous request; the result's strings live in the arena and the
// options receive the defaults.
RequestResult http_request(Arena *arena, String url, String body, RequestOptions *options);
// The words a failure is reported with; empty for FailureNone and FailureResolve.
String failure_text(u32 failure);

