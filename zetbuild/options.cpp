#include "zetbuild/options.h"

#include "foundation/format.h"
#include "platform/files.h"

static String absolute_site_root(Arena *arena, String root) {
  String absolute = make_absolute(arena, root);
  return ensure_slash(arena, absolute);
}

BuildOptions settle_build_options(Arena *arena, const ArgTable *table) {
  BuildOptions o = {};
  o.target_path = make_absolute(arena, arg_value(table, S("targ_p")));
  o.site_root = absolute_site_root(arena, arg_value(table, S("root_p")));
  o.deploy = arg_flag(table, S("deploy"));
  o.js = arg_flag(table, S("js"));
  o.dev_js = arg_flag(table, S("dev_js"));
  o.file_path_checks = arg_flag(table, S("file_p_check"));
  o.url_checks = arg_flag(table, S("check_urls"));
  o.wait_urls = arg_flag(table, S("wait_urls"));

  if (o.site_root.size == 0) {
    console_print("  No root path provided, use 'root_p' argument\n");
    o.aborted = true;
  }
  if (o.deploy) {
    o.file_path_checks = false;
    o.dev_js = false;
  } else {
    console_print("  mode: local\n");
  }
  if (o.dev_js) {
    console_print("  js: [dev]\n");
    o.js = true;
  } else if (o.js) {
    console_print("  js: [prod]\n");
  }
  if (o.file_path_checks || o.url_checks) {
    console_print("  check mode:");
    if (o.file_path_checks) console_print("[file]");
    if (o.url_checks) console_print("[http]");
    console_print("\n");
  }
  if (o.target_path.size == 0) {
    console_print("  No file to parse provided, use 'targ_p' argument\n");
    o.aborted = true;
  }
  if (o.aborted) console_print("  aborted");
  return o;
}
