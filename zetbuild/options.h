// zetbuild's command line: the table of its options, the named options
// settled into run values, with the run-mode lines printed as the options
// are read, and the usage text.
#pragma once

#include "foundation/args.h"
#include "site/records.h"

// The one record a run is started with. The site root is absolute and ends
// in a slash unless empty.
struct BuildOptions {
  String target_path;  // absolute
  SiteOptions site;
  bool wait_urls;  // wait for every queued URL check before reporting
  bool clean;      // remove the pages an earlier run produced and this one does not
  // Likely mistakes are reported as warnings, and any warning or error
  // makes the exit status 1.
  bool strict;
  u64 option_warnings;  // warnings about the command line (strict only)
  // After the run, keep running and rebuild what changes (watch), also
  // serving html/ with live reload on bind_address:port (serve, which
  // builds in deploy mode).
  bool watch;
  bool serve;
  u16 port;             // 8080 unless port=N
  String bind_address;  // 127.0.0.1 unless bind=ADDRESS
  // Host names the server answers to besides this machine's
  // (allowed_hosts=a,b), as given.
  StringList allowed_hosts;
  bool aborted;
  // The public address of the site's html/ folder (feeds and sitemap are
  // written only with it), the feeds' title and author; empty when not given.
  String site_url;
  String site_title;
  String site_author;
};

// Reads the options, prints the start-up lines and, when a required option
// is missing, its message and "  aborted". With strict, warnings about the
// command line come first.
BuildOptions settle_build_options(Arena *arena, const ArgTable *table);

// The table of zetbuild's options, in the order of the usage text.
const OptionRow *build_option_rows(u64 *count);

// The usage text, for "--help", "-h" or "help" alone.
void print_build_usage(String program);
