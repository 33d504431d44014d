// The rebuild loop of `watch` (and of `serve`, which adds the preview
// server): after a normal run, zetbuild keeps running and rebuilds what
// changes.
//
// What changed comes from the file streaming service's change journal:
// the documents, templates and stylesheets the run read are reloaded by the
// service when they change and noted once their new content is stored;
// every folder of the document tree (and html/shared/css/) is watched for
// new names. A change is acted on once nothing more has changed for the
// quiet period (below), so the many events of one save (a file written in
// place, a temporary file renamed over it, a file deleted and made again,
// several saves in a burst) end in one rebuild. What a rebuild
// does:
// - a changed document: parsed again, its pages and raw views written; the
//   index page too when the pages' titles or output paths changed (a draft
//   has none, so becoming or leaving a draft counts), and whenever the
//   document publishes to html/index.html;
// - a new document: built; a deleted one, or one that became a draft: the
//   pages and raw views this process wrote for it are removed, and nothing
//   else (a page another document still writes is written by that one);
// - a changed head or menu template, css_zet.css or a file of
//   html/shared/css/: everything, templates first;
// - with the site's address, after any document was built or removed: the
//   feeds and the sitemap, as a run of the same documents writes them;
//   when a feed comes or goes, every page's feed links change, so
//   everything is built again (a feed no longer written is removed).
// Contents are compared by key, so a save that changes nothing rebuilds
// nothing, and the run's own writes (pages, and templates and stylesheets,
// which a run rewrites only when their bytes change) are never taken for
// changes. Each rebuild prints the diagnostics of what it parsed, as a
// normal run does, then one line with what it rebuilt and how long that
// took.
#pragma once

#include "zetbuild/build_run.h"

// How long a rebuild waits for a save to end: once nothing more has
// changed for WATCH_SETTLE_MS and every file noted is there and not empty
// (written at once, or a temporary file renamed over it, as most editors
// save), or else once nothing more has changed for WATCH_QUIET_MS (a file
// emptied and written in place, deleted and made again, saves in a burst).
// A file that keeps changing is rebuilt at least once a second
// (WATCH_LONGEST_WAIT_MS). The environment setting ZET_WATCH_QUIET_MS sets
// both periods (an editor or a tool that saves slowly; tests on a busy
// machine).
#define WATCH_SETTLE_MS 4
#define WATCH_QUIET_MS 25
#define WATCH_LONGEST_WAIT_MS 1000

struct WatchPeriods {
  u64 settle_ms;
  u64 quiet_ms;
};

// The two periods above, or the environment's setting.
WatchPeriods watch_periods(void);

// What one rebuild did, in the arena given to watch_next.
struct WatchRebuild {
  // The pages and raw views it wrote or removed (output paths as the run
  // spells them), for the pages open in a browser.
  StringList changed_pages;
  // The errors of the documents it parsed, one "path:line:column: message"
  // each.
  StringList errors;
  b32 everything;  // templates, stylesheets or the set of feeds changed: every page was rebuilt
  u64 documents;   // documents built or removed
  u64 pages_written;  // pages (raw views aside), the index page included
  u64 pages_removed;
  b32 index_page;
  u64 microseconds;
};

struct WatchSession;

// The normal run (every line it prints but the last, which watch and serve
// print when they stop), then the session that keeps what it made; the run's exit status in *status. periods: watch_periods(), or
// none for a test that changes one file at a time.
WatchSession *watch_start(const BuildOptions *options, WatchPeriods periods, int *status);
// Waits for changes until the deadline (on clock_us). When some came,
// waits out the quiet period, rebuilds, prints and describes the rebuild;
// true then. False when nothing changed that concerns the site (its
// rebuild need not be waited for).
bool watch_next(WatchSession *session, Arena *arena, WatchRebuild *rebuild, u64 deadline);
// Releases what the session holds.
void watch_end(WatchSession *session);

// The site root's html/ folder, where every page is written.
String watch_html_folder(const WatchSession *session);

// zetbuild's `watch`: the normal run (its last line giving way to the
// "watching" line), then rebuilds until Ctrl+C or SIGTERM, then
// "  stopped." and the run's last line. Returns 0.
int watch_site(const BuildOptions *options);
