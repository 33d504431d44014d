// zetbuild's `serve`: the port taken first (a port in use ends the program
// before anything is built), a deploy-mode run, then the rebuild loop of
// `watch` with the preview server (platform/preview_server.h) serving html/,
// and live reload (site/live_reload.h): after each rebuild the open pages it
// changed reload themselves (every page when templates or stylesheets
// changed), and the errors it reported show over the open pages until a
// rebuild without errors. The run's last line gives way to the address
// served; the first request refused for its Host is warned of. Ctrl+C or
// SIGTERM ends both loops between two rebuilds, so html/ is left holding the
// deploy-mode site, whole; then the run's last line.
#pragma once

#include "foundation/args.h"
#include "zetbuild/options.h"

// Returns the exit status: 0 once stopped, 1 when the port could not be
// taken (nothing built) or the server could not start.
int serve_site(const BuildOptions *options);

// True when the command line asks for watch or serve (and not new_site).
bool keeps_running(const ArgTable *table);
// The program for such a command line: the options settled (with their
// lines), then watch_site or serve_site. Returns the exit status.
int keep_running(const ArgTable *table);
