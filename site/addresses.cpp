#include "site/addresses.h"

#include "foundation/link_paths.h"
#include "foundation/url.h"

String page_address(Arena *arena, const SiteOptions *options, String text) {
  return resolve_link(arena, text, options->site_root, options->deploy);
}

String author_address(Arena *arena, const SiteOptions *options, String text) {
  String t = trim(text);
  bool foreign = url_is_remote(url_parts(t)) || string_starts_with(t, S("data:"), MatchCaseInsensitive) ||
                 string_starts_with(t, S("mailto:"), MatchCaseInsensitive) || string_starts_with(t, S("#")) ||
                 string_starts_with(t, S("//"));
  return foreign ? text : page_address(arena, options, text);
}

String page_address_file(Arena *arena, const SiteOptions *options, String text) {
  String root = options->site_root;
  String path = root.size ? site_file_path(arena, text, 1, root) : String{};
  return path.size ? path : strip_quotes(text);
}
