// Live reload: the script the preview server inserts into every page it
// sends, and the events it sends to the open pages after a rebuild.
//
// The script keeps an event stream open to the server and understands
// three events:
// - "reload": the data lists the server paths of the pages a rebuild wrote,
//   one per line ("/blog/a.html"; "*" alone for every page). A page whose
//   own path is listed reloads itself; a folder address "/x/" counts as
//   "/x/index.html", an address without an extension "/x" as "/x.html" (the
//   page the server sends for it). Any open error panel is closed.
// - "errors": the data holds the diagnostics of a rebuild, one per line
//   ("file:line:column: message"). Every open page shows them, as text,
//   in a panel over the page.
// - "clean": a rebuild without errors; the panel is closed.
// When the stream is lost (the server stopped) the script connects again,
// and once it is back the page reloads, since the site may have changed
// meanwhile.
#pragma once

#include "platform/preview_server.h"

#define LIVE_RELOAD_EVENT_RELOAD "reload"
#define LIVE_RELOAD_EVENT_ERRORS "errors"
#define LIVE_RELOAD_EVENT_CLEAN "clean"
// The data of a "reload" event for every page.
#define LIVE_RELOAD_EVERY_PAGE "*"

// The script element, ready to be inserted before "</body>"; give it to
// the server as PreviewServerOptions.inserted_html.
String live_reload_script(void);

struct LiveReloadEvent {
  String name;
  String data;
};

// The "reload" event for pages written at these output paths: each path
// under html_folder (both spelt as the build spells them; either slash)
// becomes its server path, "/" and the rest below the folder; other paths
// are left out. With every_page, the event names every page. Without any
// page under the folder: the "clean" event.
LiveReloadEvent live_reload_event_from_pages(Arena *arena, String html_folder, const StringList *output_paths,
                                             bool every_page);
// The "errors" event with one diagnostic per line (entries holding several
// lines give several; empty lines are dropped), or "clean" without any.
LiveReloadEvent live_reload_event_from_diagnostics(Arena *arena, const StringList *diagnostics);

// Tells the open pages what a rebuild did: the "reload" event when it
// wrote pages, then the diagnostics event, kept by the server while it
// reports errors so that a page that reloads or opens later shows them
// too.
void live_reload_announce(PreviewServer *server, Arena *arena, String html_folder, const StringList *output_paths,
                          bool every_page, const StringList *diagnostics);
