#include "links/link_report.h"

#include "foundation/format.h"
#include "platform/threads.h"

//------------------------------------------------------------------------------
// Link report

LinkReport *link_report_create(Arena *arena) {
  LinkReport *report = PUSH_STRUCT(arena, LinkReport);
  report->lock = mutex_create();
  report->arena = arena;
  return report;
}

void link_report_append(LinkReport *report, u32 kind, String text) {
  mutex_lock(report->lock);
  LinkReportEntry *entry = PUSH_STRUCT(report->arena, LinkReportEntry);
  entry->kind = kind;
  entry->text = string_copy(report->arena, text);
  SLL_QUEUE_PUSH(report->first, report->last, entry);
  report->count += 1;
  report->total_size += text.size;
  mutex_unlock(report->lock);
}

LinkReport link_report_snapshot(Arena *arena, LinkReport *report) {
  LinkReport copy = {};
  mutex_lock(report->lock);
  for (LinkReportEntry *entry = report->first; entry; entry = entry->next) {
    LinkReportEntry *node = PUSH_STRUCT(arena, LinkReportEntry);
    node->kind = entry->kind;
    node->text = entry->text;
    SLL_QUEUE_PUSH(copy.first, copy.last, node);
    copy.count += 1;
    copy.total_size += entry->text.size;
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

// "location:url[:time: Nms][:failure text]"
static String report_line(Arena *arena, UrlCheck check, RequestResult result, u32 kind) {
  StringList items = {};
  list_push(arena, &items, check.location);
  list_push(arena, &items, check.url);
  if (result.elapsed) list_push_format(arena, &items, "time: %llums", (unsigned long long)result.elapsed);
  String failure = failure_text(result.failure);
  if (failure.size) list_push(arena, &items, failure);
  JoinParts parts = {S(""), S(":"), S("")};
  return string_join(arena, &items, &parts);
}

static ReportLineFunction *g_report_line = report_line;

void link_report_set_line_builder(ReportLineFunction *builder) { g_report_line = builder ? builder : report_line; }

CheckOutcome classify_and_report(LinkReport *report, UrlCheck check, RequestResult result) {
  StatusLine status = parse_status_line(result.head);
  u32 klass = status_class(status.status_code);
  CheckOutcome outcome = {status.status_code, result.elapsed, result.body};
  if (klass == 2) return outcome;
  u32 kind = link_kind(check, result, klass);
  if (kind == LinkFailed) outcome.body = String{};
  ArenaMark scratch = scratch_begin();
  String line = g_report_line(scratch.arena, check, result, kind);
  if (line.size) link_report_append(report, kind, line);
  scratch_end(scratch);
  return outcome;
}
