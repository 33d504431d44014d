#include "site/live_reload.h"

#include "foundation/format.h"

// The panel lives in a shadow root, so the page's stylesheet neither
// reaches it nor is reached by it. Diagnostics are put in as text nodes,
// never as markup. The script element carries its own display: the site
// stylesheet unsets every element's look, which would show its text.
static constexpr char kLiveReloadScript[] = R"js(<script style="display:none">
(() => {
  const streamPath = ")js" PREVIEW_EVENTS_PATH R"js(";
  const pageOf = (path) => (path.endsWith("/") ? path + "index.html" : path);
  // An address without an extension is sent the page of that name.
  const ownPath = () => {
    let path = location.pathname;
    try {
      path = decodeURIComponent(path);
    } catch (error) {}
    path = pageOf(path);
    return /\.[^/]*$/.test(path) ? path : path + ".html";
  };
  let panel = null;
  const closePanel = () => {
    if (panel) panel.remove();
    panel = null;
  };
  const showErrors = (data) => {
    closePanel();
    const lines = data.split("\n").filter((line) => line !== "");
    panel = document.createElement("div");
    panel.id = "zet-live-errors";
    const root = panel.attachShadow({mode: "open"});
    const style = document.createElement("style");
    style.textContent = `
      section { position: fixed; inset: 0; z-index: 2147483647; overflow: auto; box-sizing: border-box;
                padding: 2.5rem 2rem; background: rgba(22, 22, 26, 0.97); backdrop-filter: blur(8px); color: #f2f2f2;
                font: 14px/1.5 ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace; text-align: left; }
      h2 { margin: 0 0 1rem; color: #ff7070; font: bold 17px/1.4 system-ui, sans-serif; }
      ol { margin: 0; padding-left: 2rem; }
      li { margin: 0.4rem 0; white-space: pre-wrap; overflow-wrap: anywhere; }
      b { color: #ffd479; }
      button { position: absolute; top: 1rem; right: 1.25rem; border: 0; background: none; color: #f2f2f2;
               font: 24px/1 system-ui, sans-serif; cursor: pointer; }`;
    const box = document.createElement("section");
    const title = document.createElement("h2");
    title.textContent = lines.length === 1 ? "The rebuild reported an error" :
                                             `The rebuild reported ${lines.length} errors`;
    const list = document.createElement("ol");
    for (const line of lines) {
      const item = document.createElement("li");
      const parts = /^(.*?:\d+:\d+):\s*(.*)$/.exec(line);
      if (parts) {
        const where = document.createElement("b");
        where.textContent = parts[1];
        item.append(where, " " + parts[2]);
      } else {
        item.textContent = line;
      }
      list.append(item);
    }
    const close = document.createElement("button");
    close.textContent = "\u00d7";
    close.title = "Close";
    close.addEventListener("click", closePanel);
    box.append(close, title, list);
    root.append(style, box);
    (document.body || document.documentElement).append(panel);
  };
  let lost = false;
  const connect = () => {
    const source = new EventSource(streamPath);
    source.addEventListener("open", () => {
      if (lost) location.reload();
    });
    source.addEventListener("reload", (event) => {
      closePanel();
      const pages = event.data.split("\n").map(pageOf);
      if (pages.includes("*") || pages.includes(ownPath())) location.reload();
    });
    source.addEventListener("errors", (event) => showErrors(event.data));
    source.addEventListener("clean", closePanel);
    source.addEventListener("error", () => {
      lost = true;
      if (source.readyState === EventSource.CLOSED) {
        source.close();
        setTimeout(connect, 1000);
      }
    });
  };
  connect();
})();
</script>
)js";

String live_reload_script(void) { return S(kLiveReloadScript); }

// The part of path below folder, or an empty String when it is not below.
static String below_folder(String folder, String path) {
  while (folder.size && char_is_slash(folder.data[folder.size - 1])) --folder.size;
  if (path.size <= folder.size + 1 || !string_starts_with(path, folder, MatchSlashInsensitive)) return String{};
  if (!char_is_slash(path.data[folder.size])) return String{};
  return string_skip(path, folder.size + 1);
}

LiveReloadEvent live_reload_event_from_pages(Arena *arena, String html_folder, const StringList *output_paths,
                                             bool every_page) {
  if (every_page) return LiveReloadEvent{S(LIVE_RELOAD_EVENT_RELOAD), S(LIVE_RELOAD_EVERY_PAGE)};
  StringList lines = {};
  for (StringNode *node = output_paths->first; node; node = node->next) {
    String rest = below_folder(html_folder, node->string);
    if (rest.size == 0) continue;
    String line = string_format(arena, "/%S", rest);
    for (u64 i = 0; i < line.size; ++i) {
      if (line.data[i] == '\\') line.data[i] = '/';
    }
    list_push(arena, &lines, line);
  }
  if (lines.count == 0) return LiveReloadEvent{S(LIVE_RELOAD_EVENT_CLEAN), S("ok")};
  JoinParts parts = {{}, S("\n"), {}};
  return LiveReloadEvent{S(LIVE_RELOAD_EVENT_RELOAD), string_join(arena, &lines, &parts)};
}

LiveReloadEvent live_reload_event_from_diagnostics(Arena *arena, const StringList *diagnostics) {
  StringList lines = {};
  for (StringNode *node = diagnostics->first; node; node = node->next) {
    String text = node->string;
    for (u64 start = 0; start < text.size;) {
      u64 stop = start;
      while (stop < text.size && text.data[stop] != '\n' && text.data[stop] != '\r') ++stop;
      String line = trim_trailing(substring(text, IndexRange{start, stop}));
      if (line.size) list_push(arena, &lines, line);
      start = stop + 1;
    }
  }
  if (lines.count == 0) return LiveReloadEvent{S(LIVE_RELOAD_EVENT_CLEAN), S("ok")};
  JoinParts parts = {{}, S("\n"), {}};
  return LiveReloadEvent{S(LIVE_RELOAD_EVENT_ERRORS), string_join(arena, &lines, &parts)};
}

void live_reload_announce(PreviewServer *server, Arena *arena, String html_folder, const StringList *output_paths,
                          bool every_page, const StringList *diagnostics) {
  LiveReloadEvent pages = live_reload_event_from_pages(arena, html_folder, output_paths, every_page);
  if (string_equal(pages.name, S(LIVE_RELOAD_EVENT_RELOAD))) {
    preview_server_send_event(server, pages.name, pages.data, 0);
  }
  LiveReloadEvent outcome = live_reload_event_from_diagnostics(arena, diagnostics);
  bool errors = string_equal(outcome.name, S(LIVE_RELOAD_EVENT_ERRORS));
  preview_server_send_event(server, outcome.name, outcome.data, errors ? (u32)PreviewEventKeep : 0u);
}
