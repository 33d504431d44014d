// A preview server with the live-reload script, driven over standard input
// by tests/browser/live_reload.py, which plays the rebuild loop:
//
//   live_reload_server ROOT
//
// prints "port N", then answers each command line with one line that
// starts with "ok":
//   streams N            wait (up to 20 s) until N event streams are open
//   rebuilt [PATH...]    announce a rebuild that wrote these pages (paths
//                        below ROOT) and reported no errors
//   everything           announce a rebuild of every page
//   failed DIAG[\tDIAG]  announce a rebuild that wrote no page and reported
//                        these diagnostics (separated by tabs)
//   restart              stop the server and start it again on its port
//   quit                 stop the server and end
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/startup.h"
#include "platform/threads.h"
#include "site/live_reload.h"

static int g_argc;
static char **g_argv;

static PreviewServer *start(Arena *arena, const std::string &root, u16 port) {
  PreviewServerOptions options = {};
  options.root = String{(u8 *)root.data(), root.size()};
  options.port = port;
  options.inserted_html = live_reload_script();
  return preview_server_start(arena, &options);
}

// The words of a line split at the separator.
static std::vector<std::string> split(const std::string &text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t stop = text.find(separator, start);
    if (stop == std::string::npos) stop = text.size();
    if (stop > start) parts.push_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  return parts;
}

static StringList list_of(Arena *arena, const std::vector<std::string> &items) {
  StringList list = {};
  for (const std::string &item : items) {
    list_push(arena, &list, string_copy(arena, String{(u8 *)item.data(), item.size()}));
  }
  return list;
}

static int serve(ArgTable *table) {
  if (g_argc < 2) {
    fprintf(stderr, "usage: live_reload_server ROOT\n");
    return 2;
  }
  std::string root = g_argv[1];
  Arena *servers = arena_create_sized(MB(1), KB(64));  // the server records
  Arena *arena = arena_create_sized(MB(64), KB(64));    // one command's texts
  PreviewServer *server = start(servers, root, 0);
  if (preview_server_status(server) != PreviewServerRunning) {
    fprintf(stderr, "could not start: status %u\n", preview_server_status(server));
    return 1;
  }
  u16 port = preview_server_port(server);
  printf("port %u\n", port);
  fflush(stdout);
  char line[65536];
  while (fgets(line, sizeof line, stdin)) {
    std::string command = line;
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
    std::string word = command.substr(0, command.find(' '));
    std::string rest = command.size() > word.size() ? command.substr(word.size() + 1) : "";
    ArenaMark mark = mark_begin(arena);
    StringList none = {};
    String folder = String{(u8 *)root.data(), root.size()};
    if (word == "streams") {
      u64 wanted = strtoull(rest.c_str(), 0, 10);
      for (int i = 0; i < 2000 && preview_server_event_streams(server) < wanted; ++i) sleep_ms(10);
      printf("ok streams %llu\n", (unsigned long long)preview_server_event_streams(server));
    } else if (word == "rebuilt") {
      std::vector<std::string> paths;
      for (const std::string &path : split(rest, ' ')) paths.push_back(root + "/" + path);
      StringList written = list_of(arena, paths);
      live_reload_announce(server, arena, folder, &written, false, &none);
      printf("ok rebuilt\n");
    } else if (word == "everything") {
      live_reload_announce(server, arena, folder, &none, true, &none);
      printf("ok everything\n");
    } else if (word == "failed") {
      StringList diagnostics = list_of(arena, split(rest, '\t'));
      live_reload_announce(server, arena, folder, &none, false, &diagnostics);
      printf("ok failed\n");
    } else if (word == "restart") {
      preview_server_stop(server);
      server = start(servers, root, port);
      printf("ok restart %u\n", preview_server_status(server));
    } else if (word == "quit") {
      mark_end(mark);
      break;
    } else {
      printf("unknown command %s\n", word.c_str());
    }
    fflush(stdout);
    mark_end(mark);
  }
  preview_server_stop(server);
  printf("ok quit\n");
  return 0;
}

int main(int argc, char **argv) {
  g_argc = argc;
  g_argv = argv;
  return run_main_thread(serve, argc, argv);
}
