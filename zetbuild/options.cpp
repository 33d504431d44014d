#include "zetbuild/options.h"

#include "foundation/format.h"
#include "foundation/text.h"
#include "platform/files.h"
#include "platform/preview_server.h"

static const u16 kDefaultPort = 8080;

// A port from 0 to 65535 written in decimal digits (0: one the system
// picks, named in the serving line); false for anything else.
static bool port_from_text(String text, u16 *port) {
  if (text.size == 0 || text.size > 5) return false;
  for (u64 i = 0; i < text.size; ++i) {
    if (!char_is_digit(text.data[i])) return false;
  }
  u64 value = parse_unsigned(text, 10);
  *port = (u16)value;
  return value <= 65535;
}

// watch and serve: serve builds in deploy mode; neither checks links, which
// would mean the network (or every file) on each save. Returns the line
// that refuses the options, empty when they can go together.
static String settle_watch_options(Arena *arena, BuildOptions *o, const ArgTable *table) {
  o->serve = arg_flag(table, S("serve"));
  o->watch = o->serve || arg_flag(table, S("watch"));
  if (!o->watch) return String{};
  String name = o->serve ? S("serve") : S("watch");
  if (o->site.file_checks || o->site.url_checks) {
    return string_format(arena, "  %S checks no links: leave out file_p_check and check_urls\n", name);
  }
  if (!o->serve) return String{};
  o->site.deploy = true;
  String port = arg_value(table, S("port"));
  o->port = kDefaultPort;
  String bind = arg_value(table, S("bind"));
  o->bind_address = bind.size ? bind : S("127.0.0.1");
  if (port.size && !port_from_text(port, &o->port)) {
    return string_format(arena, "  port must be a number from 0 to 65535, was: %S\n", port);
  }
  if (!bind_address_is_numeric(o->bind_address)) {
    return string_format(arena, "  bind must be a numeric IPv4 or IPv6 address, was: %S\n", o->bind_address);
  }
  return String{};
}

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
  String refused = settle_watch_options(arena, &o, table);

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
  if (refused.size) {
    console_write(refused);
    o.aborted = true;
  }
  if (o.aborted) console_print("  aborted");
  return o;
}
