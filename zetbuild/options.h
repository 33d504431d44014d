// zetbuild's command line: the named options settled into run values, with
// the run-mode lines printed as the options are read.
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
  // After the run, keep running and rebuild what changes (watch), also
  // serving html/ with live reload on bind_address:port (serve, which
  // builds in deploy mode).
  bool watch;
  bool serve;
  u16 port;             // 8080 unless port=N
  String bind_address;  // 127.0.0.1 unless bind=ADDRESS
  bool aborted;
};

// Reads the options, prints the start-up lines and, when a required option
// is missing, its message and "  aborted".
BuildOptions settle_build_options(Arena *arena, const ArgTable *table);
