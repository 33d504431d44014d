/*
 * Runs the preview: it takes the port, builds the site once, then alternates between rebuilding
 * what changed and telling open pages about it until a stop is requested. keep_running settles the
 * options and picks this or plain watching; serve_site owns the server, the watch session and
 * their memory from start to stop. The server passes through two stages, listening before the
 * first build and serving after it, and each is checked because either can fail. The options must
 * outlive the loop, which reads them throughout its set-up.
 */
#include "zetbuild/serve.h"

#include <string.h>

#include "foundation/format.h"
#include "platform/preview_server.h"
#include "platform/stop_signals.h"
#include "platform/threads.h"
#include "site/live_reload.h"
#include "zetbuild/watch.h"

// How long the loop waits for changes before it looks for a stop request.
static const u64 kStopCheckUs = 200 * 1000;

// "http://127.0.0.1:8080/", an IPv6 address in brackets.
static String server_address(Arena *arena, String bind, u16 port) {
  bool v6 = string_find(bind, S(":"), 0, 0) < bind.size;
  return string_format(arena, v6 ? "http://[%S]:%u/" : "http://%S:%u/", bind, (u32)port);
}

static void print_start_failure(const BuildOptions *options, PreviewServer *server) {
  PreviewServerStatus status = preview_server_status(server);
  if (status == PreviewServerCannotListen) {
    int error = preview_server_system_error(server);
    // A String carries its length and need not end in a zero byte, so each one is printed with an
    // explicit length, cast to the int that the format takes.
    console_print("  could not serve on %.*s port %u: %s; choose another port with port=N (port=0: any free one)\n",
                  (int)options->bind_address.size, (const char *)options->bind_address.data, (u32)options->port,
                  strerror(error));
  } else if (status == PreviewServerNoLibrary) {
    console_print("  could not serve: libmicrohttpd could not be loaded (Debian package libmicrohttpd12)\n");
  } else {
    console_print("  could not serve: the server did not start\n");
  }
}

// The first request refused for its Host, once.
static void warn_of_refusal(PreviewServer *server, Arena *arena) {
  PreviewRefusal refusal;
  // Returns at once when there is no refusal to report, so the loop can call this on every round.
  if (!preview_server_take_refusal(server, arena, &refusal)) return;
  console_print("  warning: refused %.*s %.*s for Host %.*s (403): the preview answers only to this machine's names; "
                "allowed_hosts=NAME adds one\n",
                (int)refusal.method.size, (const char *)refusal.method.data, (int)refusal.target.size,
                (const char *)refusal.target.data, (int)refusal.host.size, (const char *)refusal.host.data);
  console_flush();
}

int serve_site(const BuildOptions *options) {
  // Caught before the first build, so that a stop asked for during it is still seen by the loop's
  // first test.
  stop_signals_catch();
  // The port is taken before the run, so that a port in use stops the
  // program before anything is written.
  Arena *server_arena = arena_create_sized(MB(64), KB(64));
  PreviewServerOptions server_options = {};
  server_options.root = string_format(server_arena, "%Shtml/", options->site.site_root);
  server_options.bind_address = options->bind_address;
  server_options.port = options->port;
  server_options.inserted_html = live_reload_script();
  server_options.allowed_hosts = options->allowed_hosts;
  PreviewServer *server = preview_server_listen(server_arena, &server_options);
  // Nothing has been built at this point, so only the server's arena needs releasing.
  if (preview_server_status(server) != PreviewServerListening) {
    print_start_failure(options, server);
    console_print("  aborted");
    arena_release(server_arena);
    return 1;
  }
  int status = 0;
  WatchSession *session = watch_start(options, watch_periods(), &status);
  String html_folder = watch_html_folder(session);
  // Requests are answered only from here, after the first run, so a browser does not meet a
  // half-built site.
  preview_server_serve(server);
  // The pages are already written by now; the exit status is 1 all the same, because the preview
  // asked for is not there.
  if (preview_server_status(server) != PreviewServerRunning) {
    print_start_failure(options, server);
    console_print("  All done. program terminated.");
    preview_server_stop(server);
    watch_end(session);
    arena_release(server_arena);
    return 1;
  }
  ArenaMark scratch = scratch_begin();
  // The port is asked of the server, not taken from the options: with port=0 the system picks it,
  // and the address has to name the real one.
  String address = server_address(scratch.arena, options->bind_address, preview_server_port(server));
  if (!bind_address_is_loopback(options->bind_address)) {
    console_print("  warning: serving on %.*s, not only to this machine: anyone who can reach it can read the site\n",
                  (int)options->bind_address.size, (const char *)options->bind_address.data);
  }
  console_print("  serving %.*s (Ctrl+C stops)\n", (int)address.size, (const char *)address.data);
  // Flushed because the loop may run for hours, and the address would otherwise sit in the buffer
  // when output goes to a pipe.
  console_flush();
  scratch_end(scratch);

  // The loop has its own arena, emptied at the end of each round, so memory does not grow with the
  // number of rebuilds.
  Arena *arena = arena_create_sized(GB(1), KB(64));
  while (!stop_requested()) {
    WatchRebuild rebuild;
    // The deadline is an absolute time 200,000 microseconds ahead. Without a change the call gives
    // up then, so a stop request waits about a fifth of a second, or until a running rebuild ends.
    if (watch_next(session, arena, &rebuild, clock_us() + kStopCheckUs)) {
      live_reload_announce(server, arena, html_folder, &rebuild.changed_pages, rebuild.everything, &rebuild.errors);
    }
    warn_of_refusal(server, arena);
    // Whatever the rebuild record points to in this arena is gone after this, so nothing from a
    // round may be kept for the next.
    arena_pop_to(arena, 0);
  }
  preview_server_stop(server);
  console_print("  stopped: %.*s holds the deploy-mode site.\n", (int)html_folder.size,
                (const char *)html_folder.data);
  console_print("  All done. program terminated.");
  arena_release(arena);
  arena_release(server_arena);
  watch_end(session);
  return 0;
}

bool keeps_running(const ArgTable *table) {
  // new_site wins over watch and serve: making a site is a single run.
  if (arg_present(table, S("new_site"))) return false;
  return arg_flag(table, S("watch")) || arg_flag(table, S("serve"));
}

int keep_running(const ArgTable *table) {
  ArenaMark scratch = scratch_begin();
  BuildOptions options = settle_build_options(scratch.arena, table);
  int status = 0;
  if (options.aborted) {
    status = 0;
  } else if (!target_exists(options.target_path)) {
    status = report_missing_target(options.target_path);
  } else {
    status = options.serve ? serve_site(&options) : watch_site(&options);
  }
  // The settled options live in this scratch memory, so it is given back only after the watch or
  // serve loop has returned.
  scratch_end(scratch);
  return status;
}
