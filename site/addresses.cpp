#include "site/addresses.h"

#include "foundation/link_paths.h"
#include "foundation/url.h"

String page_address(Arena *arena, const SiteOptions *options, String text) {
  return resolve_link(arena, text, options->site_root, options->deploy);
}

// A file:// address into the html/ folder of another folder than the
// run's site root, as a local build wrote it before the site was moved or
// copied: the server path after that html/ folder (from the path's last
// "/html/", as the folders above a site root may hold an html folder of
// their own), starting with "/". Empty for any other text, and for an
// address under this run's root as link resolution finds it there (leading
// slashes aside, letter case ignored).
static String moved_site_path(String text, String site_root) {
  String prefix = S("file:///");
  if (!string_starts_with(text, prefix)) return String{};
  String path = string_skip(text, prefix.size - 1);  // from the slash of the path's root
  String bare_path = path, bare_root = site_root;
  while (bare_path.size && (bare_path.data[0] == '/' || bare_path.data[0] == '.')) bare_path = string_skip(bare_path, 1);
  while (bare_root.size && bare_root.data[0] == '/') bare_root = string_skip(bare_root, 1);
  if (bare_root.size && string_starts_with(bare_path, bare_root, MatchCaseInsensitive)) return String{};
  String folder = S("/html/");
  u64 last = path.size;
  for (u64 at = string_find(path, folder, 0, 0); at < path.size; at = string_find(path, folder, at + 1, 0)) last = at;
  return last < path.size ? string_skip(path, last + folder.size - 1) : String{};
}

String author_address(Arena *arena, const SiteOptions *options, String text) {
  String t = trim(text);
  bool foreign = url_is_remote(url_parts(t)) || string_starts_with(t, S("data:"), MatchCaseInsensitive) ||
                 string_starts_with(t, S("mailto:"), MatchCaseInsensitive) || string_starts_with(t, S("#")) ||
                 string_starts_with(t, S("//"));
  if (foreign) return text;
  String moved = moved_site_path(t, options->site_root);
  return page_address(arena, options, moved.size ? moved : text);
}

String page_address_file(Arena *arena, const SiteOptions *options, String text) {
  String root = options->site_root;
  String path = root.size ? site_file_path(arena, text, 1, root) : String{};
  return path.size ? path : strip_quotes(text);
}
