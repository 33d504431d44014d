// The service: processors - 1 (at least 1) workers block on the queue
// forever; each takes a check, claims its URL in the table (a URL another
// worker holds is left to it), requests it and reports it when broken.
#include "links/url_checks.h"

#include "links/consent.h"
#include "links/http_client.h"
#include "links/link_report.h"
#include "links/url_table.h"
#include "platform/threads.h"

struct UrlCheckService {
  Arena *arena;
  UrlTable *table;
  UrlQueue *queue;
  LinkReport *report;
  u32 worker_count;
  Thread **workers;
  u32 network_reachable;
  u64 checks_done;  // checks taken from the queue and finished; atomic
};

static UrlCheckService *g_service;

static UrlCheckService *service(void) { return __atomic_load_n(&g_service, __ATOMIC_ACQUIRE); }

static void worker_loop(u64 index) {
  thread_set_name("[HTTP] Request #%llu", (unsigned long long)index);
  UrlCheckService *checks = service();
  Arena *scratch = context_current()->scratch[0];
  for (;;) {
    ArenaMark mark = mark_begin(scratch);
    UrlCheck check = {};
    url_queue_take(checks->queue, scratch, DEADLINE_NONE, &check);
    __atomic_add_fetch(&checks->table->in_flight, 1, __ATOMIC_ACQ_REL);
    if (UrlEntry *entry = url_claim(checks->table, check.url, check.read_body)) {
      RequestOptions options = {};
      options.method = MethodGet;
      options.read_body = entry->read_body;
      RequestResult result = http_request(scratch, check.url, String{}, &options);
      CheckOutcome outcome = classify_and_report(checks->report, check, result);
      url_release(checks->table, entry, outcome, check.location);
    }
    mark_end(mark);
    __atomic_sub_fetch(&checks->table->in_flight, 1, __ATOMIC_ACQ_REL);
    __atomic_add_fetch(&checks->checks_done, 1, __ATOMIC_ACQ_REL);
  }
}

void url_checks_start(void) {
  if (service()) return;
  Arena *arena = arena_create_sized(MB(32), KB(4));
  UrlCheckService *checks = PUSH_STRUCT(arena, UrlCheckService);
  checks->arena = arena;
  checks->queue = url_queue_create(arena, URL_QUEUE_CAPACITY);
  checks->table = url_table_create(arena, g_system_info.logical_processors);
  checks->report = link_report_create(arena);
  u32 processors = MAX(g_system_info.logical_processors, 1u);
  checks->worker_count = processors > 1 ? processors - 1 : 1;
  checks->workers = PUSH_ARRAY(arena, Thread *, checks->worker_count);
  __atomic_store_n(&g_service, checks, __ATOMIC_RELEASE);
  for (u32 i = 0; i < checks->worker_count; ++i) checks->workers[i] = thread_start(i, worker_loop);

  ArenaMark scratch = scratch_begin();
  RequestResult consent = consent_request(scratch.arena);
  checks->network_reachable = parse_status_line(consent.head).status_code != 0;
  scratch_end(scratch);
}

bool url_checks_started(void) { return service() != 0; }

bool url_checks_network_reachable(void) {
  UrlCheckService *checks = service();
  return checks && checks->network_reachable;
}

bool url_check_submit(UrlCheck check, u64 deadline) {
  UrlCheckService *checks = service();
  return checks && url_queue_submit(checks->queue, check, deadline);
}

UrlCheck url_check_take(Arena *arena, u64 deadline) {
  UrlCheck check = {};
  UrlCheckService *checks = service();
  // A check taken here is the caller's: it counts as done for the service.
  if (checks && url_queue_take(checks->queue, arena, deadline, &check)) {
    __atomic_add_fetch(&checks->checks_done, 1, __ATOMIC_ACQ_REL);
  }
  return check;
}

u64 url_checks_in_flight(void) {
  UrlCheckService *checks = service();
  return checks ? __atomic_load_n(&checks->table->in_flight, __ATOMIC_ACQUIRE) : 0;
}

// Counted against the records ever queued, so a check between its take and
// its in-flight mark is never missed.
u64 url_checks_pending(void) {
  UrlCheckService *checks = service();
  if (!checks) return 0;
  u64 done = __atomic_load_n(&checks->checks_done, __ATOMIC_ACQUIRE);
  mutex_lock(checks->queue->lock);
  u64 queued = checks->queue->records_written;
  mutex_unlock(checks->queue->lock);
  return queued - done;
}

bool url_checks_wait(u64 deadline) {
  for (;;) {
    if (url_checks_pending() == 0) return true;
    if (clock_us() >= deadline) return false;
    sleep_ms(5);
  }
}

UrlTable *url_checks_table(void) {
  UrlCheckService *checks = service();
  return checks ? checks->table : 0;
}

LinkReport *url_checks_report(void) {
  UrlCheckService *checks = service();
  return checks ? checks->report : 0;
}
