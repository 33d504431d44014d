/*
 * Turns a finished request into the outcome for the URL table and, unless the status is 2xx,
 * appends an entry to a shared list. Appending and taking a snapshot hold the same mutex, so
 * readers can walk their own list without blocking the workers.
 */
#include "links/link_report.h"

#include "platform/threads.h"

//------------------------------------------------------------------------------
// Link report

LinkReport *link_report_create(Arena *arena) {
  LinkReport *report = PUSH_STRUCT(arena, LinkReport);
  report->lock = mutex_create();
  report->arena = arena;
  return report;
}

void link_report_append(LinkReport *report, const LinkReportEntry *entry) {
  mutex_lock(report->lock);
  LinkReportEntry *copy = PUSH_STRUCT(report->arena, LinkReportEntry);
  *copy = *entry;
  // The assignment above copied only pointers to the texts, which may lie in a worker's scratch
  // that is reset after the check.
  copy->url = string_copy(report->arena, entry->url);
  copy->location.path = string_copy(report->arena, entry->location.path);
  copy->final_url = string_copy(report->arena, entry->final_url);
  SLL_QUEUE_PUSH(report->first, report->last, copy);
  report->count += 1;
  mutex_unlock(report->lock);
}

// The nodes are copied because their next pointers belong to the growing list. The snapshot's lock
// and arena stay null, so it cannot be appended to, and its texts need the report's arena to stay
// alive.
LinkReport link_report_snapshot(Arena *arena, LinkReport *report) {
  LinkReport copy = {};
  mutex_lock(report->lock);
  for (LinkReportEntry *entry = report->first; entry; entry = entry->next) {
    LinkReportEntry *node = PUSH_STRUCT(arena, LinkReportEntry);
    *node = *entry;
    SLL_QUEUE_PUSH(copy.first, copy.last, node);
    copy.count += 1;
  }
  mutex_unlock(report->lock);
  return copy;
}

//------------------------------------------------------------------------------
// Classification

static u32 link_kind(UrlCheck check, RequestResult result, u32 status_class_of_result) {
  if (status_class_of_result == 0 || status_class_of_result == 4) return LinkFailed;
  if (!url_same_target(url_parts(check.url), url_parts(result.final_url))) return LinkMoved;
  return LinkOther;
}

CheckOutcome classify_and_report(LinkReport *report, UrlCheck check, RequestResult result) {
  StatusLine status = parse_status_line(result.head);
  u32 klass = status_class(status.status_code);
  CheckOutcome outcome = {status.status_code, result.elapsed, result.body};
  // A redirect that ends in a 200 leaves here too, so it is not listed.
  if (klass == 2) return outcome;
  LinkReportEntry entry = {};
  entry.kind = link_kind(check, result, klass);
  entry.url = check.url;
  entry.location = check.location;
  entry.status_code = status.status_code;
  entry.elapsed = result.elapsed;
  entry.failure = result.failure;
  entry.final_url = result.final_url;
  // An error page's text is dropped for a 404, while a 503 keeps its body in the outcome.
  if (entry.kind == LinkFailed) outcome.body = String{};
  link_report_append(report, &entry);
  return outcome;
}
