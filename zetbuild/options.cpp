#include "zetbuild/options.h"

#include "foundation/format.h"
#include "platform/files.h"

static String absolute_site_root(Arena *arena, String root) {
  String absolute = make_absolute(arena, root);
  return ensure_slash(arena, absolute);
}

BuildOptions settle_build_options(Arena *arena, const ArgTable *table) {
  BuildOptions o = {};
  SiteOptions &site = o.site;
  o.target_path = make_absolute(arena, arg_value(table, S("targ_p")));
  site.site_root = absolute_site_root(arena, arg_value(table, S("root_p")));
  site.deploy = arg_flag(table, S("deploy"));
  site.js = arg_flag(table, S("js"));
  site.dev_js = arg_flag(table, S("dev_js"));
  site.file_checks = arg_flag(table, S("file_p_check"));
  site.url_checks = arg_flag(table, S("check_urls"));
  o.wait_urls = arg_flag(table, S("wait_urls"));
  o.clean = arg_flag(table, S("clean"));

  if (site.site_root.size == 0) {
    console_print("  No root path provided, use 'root_p' argument\n");
    o.aborted = true;
  }
  if (site.deploy) {
    site.file_checks = false;
    site.dev_js = false;
  } else {
    console_print("  mode: local\n");
  }
  if (site.dev_js) {
    console_print("  js: [dev]\n");
    site.js = true;
  } else if (site.js) {
    console_print("  js: [prod]\n");
  }
  if (site.file_checks || site.url_checks) {
    console_print("  check mode:");
    if (site.file_checks) console_print("[file]");
    if (site.url_checks) console_print("[http]");
    console_print("\n");
  }
  if (o.target_path.size == 0) {
    console_print("  No file to parse provided, use 'targ_p' argument\n");
    o.aborted = true;
  }
  if (o.aborted) console_print("  aborted");
  return o;
}
