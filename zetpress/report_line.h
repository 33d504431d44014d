// zetpress's line for a broken remote link in the link report: the URL and
// status code, then the elapsed time, the failure text and the address the
// answer came from, each only when it applies.
#pragma once

#include "links/http_client.h"
#include "links/url_queue.h"

// kind: the link report kind of the finished check (LinkMoved adds the
// final address).
String press_report_line(Arena *arena, UrlCheck check, RequestResult result, u32 kind);
