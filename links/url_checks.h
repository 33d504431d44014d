// The URL checking service: a queue of URL checks, the URL table, the link
// report, and a pool of workers that request each URL once per check with
// the HTTP client and report the broken ones. One per process, started on
// demand: nothing here touches the network before url_checks_start.
#pragma once

#include "links/url_queue.h"

struct UrlTable;
struct LinkReport;

// Creates the service and its workers, then sends the consent request. A
// second call does nothing.
void url_checks_start(void);
bool url_checks_started(void);
// Whether the consent request got any answer.
bool url_checks_network_reachable(void);
// Queue a copy of the check / take the oldest one (strings copied into the
// arena). Before url_checks_start, submit gives false and take an empty
// check.
bool url_check_submit(UrlCheck check, u64 deadline);
UrlCheck url_check_take(Arena *arena, u64 deadline);

// Checks taken by a worker and not yet finished.
u64 url_checks_in_flight(void);
// Checks queued or in flight.
u64 url_checks_pending(void);
// Waits until no check is queued or in flight; false when the deadline came.
bool url_checks_wait(u64 deadline);
// Null before url_checks_start.
UrlTable *url_checks_table(void);
LinkReport *url_checks_report(void);
