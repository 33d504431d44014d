// zetbuild's `serve`: a deploy-mode run, then the rebuild loop of `watch`
// with the preview server (platform/preview_server.h) serving html/, and
// live reload (site/live_reload.h): after each rebuild the open pages it
// changed reload themselves (every page when templates or stylesheets
// changed), and the errors it reported show over the open pages until a
// rebuild without errors. Ctrl+C or SIGTERM ends both loops between two
// rebuilds, so html/ is left holding the deploy-mode site, whole.
#pragma once

#include "foundation/args.h"
#include "zetbuild/options.h"

// Returns the exit status: 0 once stopped, 1 when the server could not
// start (after the run).
int serve_site(const BuildOptions *options);

// True when the command line asks for watch or serve (and not new_site).
bool keeps_running(const ArgTable *table);
// The program for such a command line: the options settled (with their
// lines), then watch_site or serve_site. Returns the exit status.
int keep_running(const ArgTable *table);
