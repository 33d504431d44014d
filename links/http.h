// The HTTP request service: one process-wide cookie store, a queue of URL
// checks and a pool of workers that request each URL once per check and
// record the broken ones in the link report. Nothing here touches the
// network before http_start.
#pragma once

#include "links/url.h"
#include "links/url_queue.h"

struct UrlTable;
struct LinkReport;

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

// Creates the service and its workers, then sends the consent request. A
// second call does nothing.
void http_start(void);
bool http_started(void);
bool http_network_reachable(void);
// Queue a copy of the check / take the oldest one (strings copied into the
// arena). Before http_start, submit gives false and take an empty check.
bool http_submit(UrlCheck check, u64 deadline);
UrlCheck http_take(Arena *arena, u64 deadline);
// One synchronous request; the result's strings live in the arena and the
// options receive the defaults. Works before http_start too.
RequestResult http_request(Arena *arena, String url, String body, RequestOptions *options);
String failure_text(u32 failure);

// Checks taken by a worker and not yet finished.
u64 http_checks_in_flight(void);
// Checks queued or in flight.
u64 http_checks_pending(void);
// Waits until no check is queued or in flight; false when the deadline came.
bool http_wait_checks(u64 deadline);
// Null before http_start.
UrlTable *http_url_table(void);
LinkReport *http_link_report(void);
