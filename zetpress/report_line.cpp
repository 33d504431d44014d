#include "zetpress/report_line.h"

#include "foundation/format.h"
#include "links/link_report.h"

String press_report_line(Arena *arena, UrlCheck check, RequestResult result, u32 kind) {
  u32 status_code = parse_status_line(result.head).status_code;
  String line = string_format(arena, "url: %S \n\tstatus_code: %lu", check.url, (unsigned long)status_code);
  if (result.elapsed) line = string_format(arena, "%S\n\ttimestamp: %llums", line, (unsigned long long)result.elapsed);
  String failure = failure_text(result.failure);
  if (failure.size) line = string_format(arena, "%S\n\t%S", line, failure);
  if (kind == LinkMoved) line = string_format(arena, "%S\n\tredirect:  %S", line, result.final_url);
  return line;
}
