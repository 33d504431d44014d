/*
 * Grows the entry's text by feeding it back through string_format for each optional part, so the
 * order of the ifs is the output order.
 */
#include "zetpress/report_line.h"

#include "foundation/format.h"
#include "links/link_report.h"

String press_report_line(Arena *arena, const LinkReportEntry *entry) {
  String line = string_format(arena, "url: %S \n\tstatus_code: %lu", entry->url, (unsigned long)entry->status_code);
  // An elapsed of 0 drops this part; 250 prints "timestamp: 250ms".
  if (entry->elapsed) line = string_format(arena, "%S\n\ttimestamp: %llums", line, (unsigned long long)entry->elapsed);
  String failure = failure_text(entry->failure);
  if (failure.size) line = string_format(arena, "%S\n\t%S", line, failure);
  // Depends on kind alone; final_url is not compared with url.
  if (entry->kind == LinkMoved) line = string_format(arena, "%S\n\tredirect:  %S", line, entry->final_url);
  return line;
}
