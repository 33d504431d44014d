/*
 * Turns the parsed argument table into the one record a run starts from, and holds the option
 * table that the usage text, the settings file and the unknown-name warnings share.
 * settle_build_options first copies flags and paths, then lets settle_watch_options refuse a
 * combination or fill in the server's values, and last applies the rules between options. That
 * order matters, because the last step overwrites flags the earlier ones read. A refusal travels
 * as message text, empty meaning none, and ends as the aborted flag, which callers test before
 * they use the record.
 */
#include "zetbuild/options.h"

#include "foundation/format.h"
#include "foundation/nearest_name.h"
#include "foundation/text.h"
#include "platform/files.h"
#include "platform/preview_server.h"
#include "site/feeds.h"

// Every option zetbuild reads, in the order the usage text lists them; any
// other name is unknown (a warning with strict, ignored without).
constexpr OptionRow k_build_options[] = {
    {"targ_p", "PATH", "the document, or the folder of documents, to build (in a site: site.toml's, else docs)", OptionPath, OptionAnywhere},
    {"root_p", "PATH", "the site root: templates are read and pages written under it (in a site: site.toml's folder)", OptionPath, OptionCommandLine},
    {"deploy", "", "build for a web server whose root is html/; no local checks", OptionFlag, OptionAnywhere},
    {"js", "", "pages load the site's script, minified", OptionFlag, OptionAnywhere},
    {"dev_js", "", "pages load the site's script, readable; implies js", OptionFlag, OptionAnywhere},
    {"file_p_check", "", "list local links to files that do not exist", OptionFlag, OptionAnywhere},
    {"check_urls", "", "request remote links and list the broken ones", OptionFlag, OptionAnywhere},
    {"wait_urls", "", "with check_urls: wait for every check before listing", OptionFlag, OptionAnywhere},
    {"clean", "", "remove the pages an earlier clean run made that this run no longer makes", OptionFlag, OptionAnywhere},
    {"strict", "", "warn about likely mistakes; any warning or error gives exit status 1", OptionFlag, OptionAnywhere},
    {"site_url", "URL", "the site's public address: write feeds and a sitemap", OptionText, OptionAnywhere},
    {"site_title", "TEXT", "with site_url: the feeds' title", OptionText, OptionAnywhere},
    {"site_author", "TEXT", "with site_url: the feeds' author", OptionText, OptionAnywhere},
    {"highlight", "", "colour the code of fences that name a language (```cpp)", OptionFlag, OptionAnywhere},
    {"diagnostics", "line", "one line per problem, path:line:column: error: message (as editors read them)", OptionText, OptionAnywhere},
    {"watch", "", "after the run, keep running and rebuild what changes", OptionFlag, OptionCommandLine},
    {"serve", "", "like watch, in deploy mode, serving html/ with live reload", OptionFlag, OptionCommandLine},
    {"port", "N", "with serve: the port, 8080 unless given (0: any free one)", OptionNumber, OptionAnywhere},
    {"bind", "ADDRESS", "with serve: the numeric address to serve on, 127.0.0.1 unless given", OptionText, OptionAnywhere},
    {"allowed_hosts", "NAME,...", "with serve: host names to answer besides this machine's own", OptionList, OptionAnywhere},
    {"new_site", "PATH", "make a new site in the folder instead of building", OptionPath, OptionCommandLine},
};

constexpr StringLiteral k_build_examples[] = {
    "targ_p=docs root_p=.",
    "targ_p=docs root_p=/srv/site deploy strict",
    "targ_p=docs root_p=. serve",
    "serve    (in a folder of a site with site.toml: its settings give the rest)",
};

const OptionRow *build_option_rows(u64 *count) {
  *count = ARRAY_COUNT(k_build_options);
  // The table has static storage, so the pointer stays valid for the whole program and is not
  // released.
  return k_build_options;
}

void print_build_usage(String program) {
  print_usage(program, S("[targ_p=PATH root_p=PATH] [option ...]"), k_build_options, ARRAY_COUNT(k_build_options),
              k_build_examples, ARRAY_COUNT(k_build_examples));
}

// ---- Command-line warnings ----

static bool option_known(String name) {
  return option_row_find(k_build_options, ARRAY_COUNT(k_build_options), name) != 0;
}

// A warning located on the command line, in the run's style.
static void print_option_warning(u32 style, String message) {
  // The formatted text lives in scratch memory, so it has to be written out before scratch_end
  // gives that memory back.
  ArenaMark scratch = scratch_begin();
  console_write(diag_format_at(scratch.arena, style, S("command line"), DiagnosticWarning, message));
  scratch_end(scratch);
}

// An option no row names, with the known one nearest to it when close
// (names compared without regard to letter case).
static u64 warn_unknown_options(Arena *arena, u32 style, const ArgTable *table) {
  // nearest_name takes plain strings, so the names are lifted out of the rows first; the array's
  // size follows the table, and a new row needs no change here.
  String names[ARRAY_COUNT(k_build_options)];
  for (u64 i = 0; i < ARRAY_COUNT(k_build_options); ++i) names[i] = string_from_literal(k_build_options[i].name);
  u64 warnings = 0;
  for (ArgEntry *entry = table->first_given; entry; entry = entry->next_given) {
    if (option_known(entry->key)) continue;
    // An empty result means no name was close enough, which selects the shorter message without a
    // suggestion.
    String nearest = nearest_name(entry->key, names, ARRAY_COUNT(names), MatchCaseInsensitive);
    print_option_warning(style, nearest.size
                             ? string_format(arena, "Unknown option \"%S\", did you mean %S?", entry->key, nearest)
                             : string_format(arena, "Unknown option \"%S\".", entry->key));
    warnings += 1;
  }
  return warnings;
}

// The site's public address, once zetbuild reads site_url: an absolute
// http or https address. Checked only when the option is in the table.
static u64 warn_site_url(Arena *arena, u32 style, const ArgTable *table) {
  // An absent option is no mistake; one given with an empty value goes on to the validity test.
  if (!option_known(S("site_url")) || !arg_present(table, S("site_url"))) return 0;
  String url = arg_value(table, S("site_url"));
  if (site_url_is_valid(url)) return 0;
  print_option_warning(style, string_format(arena, "site_url \"%S\" is not an absolute http or https address.", url));
  return 1;
}

// ---- watch and serve ----

static const u16 kDefaultPort = 8080;

// A port from 0 to 65535 written in decimal digits (0: one the system
// picks, named in the serving line); false for anything else.
static bool port_from_text(String text, u16 *port) {
  // Five characters hold the largest port, 65535, and keep the parsed value at 99999 or less, so
  // it cannot overflow. Leading zeros count: 00080 is taken as 80, 000080 is refused.
  if (text.size == 0 || text.size > 5) return false;
  for (u64 i = 0; i < text.size; ++i) {
    // Digits only, so a sign, a blank or a hexadecimal prefix refuses the text.
    if (!char_is_digit(text.data[i])) return false;
  }
  u64 value = parse_unsigned(text, 10);
  *port = (u16)value;
  // The range is tested on the full value, not on the narrowed one: 70000 leaves 4464 in *port but
  // returns false. *port therefore means something only when the result is true.
  return value <= 65535;
}

// allowed_hosts=a,b: the names, empty ones left out; false when one of
// them is no host name (the first such one in *wrong).
static bool allowed_hosts_from_text(Arena *arena, String text, StringList *hosts, String *wrong) {
  StringList names = string_split_by(arena, text, S(","), 0);
  for (StringNode *node = names.first; node; node = node->next) {
    String name = trim(node->string);
    // Skipped before the host name test, so "a,,b" gives a and b, and an empty text gives no names
    // and still succeeds.
    if (name.size == 0) continue;
    // host_name_of serves only as the test here; the name goes into the list as it was written,
    // without the blanks around it.
    if (host_name_of(arena, name).size == 0) {
      *wrong = name;
      // Names before the wrong one are already in the list by now; the caller refuses the whole
      // run, so they go unused.
      return false;
    }
    list_push(arena, hosts, name);
  }
  return true;
}

// watch and serve: serve builds in deploy mode; neither checks links, which
// would mean the network (or every file) on each save. Returns the line
// that refuses the options, empty when they can go together.
static String settle_watch_options(Arena *arena, BuildOptions *o, const ArgTable *table) {
  o->serve = arg_flag(table, S("serve"));
  // serve implies watch, so code that only asks whether the program keeps running can test watch
  // alone.
  o->watch = o->serve || arg_flag(table, S("watch"));
  // For a single run the port, bind and allowed_hosts values are not looked at, so a wrong one
  // among them refuses nothing.
  if (!o->watch) return String{};
  String name = o->serve ? S("serve") : S("watch");
  // This sees the check flags as given. The caller clears file_checks for deploy mode only
  // afterwards, so "watch deploy file_p_check" is refused, not quietly accepted.
  if (o->site.file_checks || o->site.url_checks) {
    return string_format(arena, "  %S checks no links: leave out file_p_check and check_urls\n", name);
  }
  if (!o->serve) return String{};
  // Set before the caller reaches its deploy rules, so a served site gets the same treatment as
  // one built with deploy.
  o->site.deploy = true;
  String port = arg_value(table, S("port"));
  // The default goes in first and stays when port is absent or empty, since port_from_text would
  // refuse an empty text.
  o->port = kDefaultPort;
  String bind = arg_value(table, S("bind"));
  o->bind_address = bind.size ? bind : S("127.0.0.1");
  if (port.size && !port_from_text(port, &o->port)) {
    return string_format(arena, "  port must be a number from 0 to 65535, was: %S\n", port);
  }
  // Tested after the default is filled in, so the address the server will be given is the one
  // checked.
  if (!bind_address_is_numeric(o->bind_address)) {
    return string_format(arena, "  bind must be a numeric IPv4 or IPv6 address, was: %S\n", o->bind_address);
  }
  String wrong = {};
  if (!allowed_hosts_from_text(arena, arg_value(table, S("allowed_hosts")), &o->allowed_hosts, &wrong)) {
    return string_format(arena, "  allowed_hosts must be host names separated by commas, was: %S\n", wrong);
  }
  return String{};
}

// ---- Settling ----

static String absolute_site_root(Arena *arena, String root) {
  String absolute = make_absolute(arena, root);
  // Paths are made by appending to the root directly, so the slash is needed: "/srv/site" becomes
  // "/srv/site/", and its pages go under "/srv/site/html/".
  return ensure_slash(arena, absolute);
}

BuildOptions settle_build_options(Arena *arena, const ArgTable *table) {
  // Zeroed, so the watch and server fields are off or empty unless settle_watch_options sets them.
  BuildOptions o = {};
  SiteOptions &site = o.site;
  // The tests for a missing path further down look at the settled value, so an absent path has to
  // remain empty through make_absolute; the same holds for the root.
  o.target_path = make_absolute(arena, arg_value(table, S("targ_p")));
  site.site_root = absolute_site_root(arena, arg_value(table, S("root_p")));
  site.deploy = arg_flag(table, S("deploy"));
  site.js = arg_flag(table, S("js"));
  site.dev_js = arg_flag(table, S("dev_js"));
  site.file_checks = arg_flag(table, S("file_p_check"));
  site.url_checks = arg_flag(table, S("check_urls"));
  site.highlight = arg_flag(table, S("highlight"));
  o.wait_urls = arg_flag(table, S("wait_urls"));
  o.clean = arg_flag(table, S("clean"));
  o.strict = arg_flag(table, S("strict"));
  o.site_url = trim(arg_value(table, S("site_url")));
  o.site_title = arg_value(table, S("site_title"));
  o.site_author = arg_value(table, S("site_author"));
  // Needs the check flags read above, and has to come before the deploy rules below because serve
  // turns deploy on.
  String refused = settle_watch_options(arena, &o, table);
  String style = arg_value(table, S("diagnostics"));
  // The style is parsed first in the condition, so it is settled even when a watch refusal exists,
  // and the warnings below can use it. Only one refusal is kept, and the one from the watch
  // options wins.
  if (!diagnostic_style_from_text(style, &site.diagnostic_style) && refused.size == 0) {
    refused = string_format(arena, "  diagnostics must be line or three, was: %S\n", style);
  }

  if (o.strict) {
    o.option_warnings = warn_unknown_options(arena, site.diagnostic_style, table) +
                        warn_site_url(arena, site.diagnostic_style, table);
  }
  // Nothing returns early from here on, so a command line missing both paths gets both messages
  // before the abort line.
  if (site.site_root.size == 0) {
    console_print("  No root path provided, use 'root_p' argument\n");
    o.aborted = true;
  }
  // Deploy mode drops the local file check and the readable script but leaves url_checks and js
  // alone. As this comes before dev_js implies js, "deploy dev_js" loads no script, while "deploy
  // dev_js js" loads the minified one.
  if (site.deploy) {
    site.file_checks = false;
    site.dev_js = false;
  } else {
    console_print("  mode: local\n");
  }
  if (site.dev_js) {
    console_print("  js: [dev]\n");
    // The readable script is still a script: js is the flag for having one at all, dev_js picks
    // which.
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
