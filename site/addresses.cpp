#include "site/addresses.h"

#include "links/link_paths.h"
#include "links/url.h"
#include "site/records.h"

String run_site_root(void) {
  if (g_run_settings && g_run_settings->site_root.size) return g_run_settings->site_root;
  if (g_site_state) return g_site_state->site_root;
  return String{};
}

bool run_deploys(void) { return g_run_settings && g_run_settings->deploy; }

String page_address(Arena *arena, String text) { return resolve_link(arena, text, run_site_root(), run_deploys()); }

String author_address(Arena *arena, String text) {
  String t = trim(text);
  bool foreign = url_is_remote(url_parts(t)) || string_starts_with(t, S("data:"), MatchCaseInsensitive) ||
                 string_starts_with(t, S("mailto:"), MatchCaseInsensitive) || string_starts_with(t, S("#")) ||
                 string_starts_with(t, S("//"));
  return foreign ? text : page_address(arena, text);
}

String page_address_file(Arena *arena, String text) {
  String root = run_site_root();
  String path = root.size ? site_file_path(arena, text, 1, root) : String{};
  return path.size ? path : strip_quotes(text);
}
