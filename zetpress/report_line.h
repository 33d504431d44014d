// zetpress's line for a broken remote link in the link report: the URL and
// status code, then the elapsed time, the failure text and the address the
// answer came from, each only when it applies.
#pragma once

#include "links/link_report.h"

// A moved link (LinkMoved) adds the final address.
String press_report_line(Arena *arena, const LinkReportEntry *entry);
