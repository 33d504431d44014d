/*
 * Starts the Python route server once per test process and gives tests its URLs, its logs and the
 * settings that point a program at it. The first call of route_server makes a folder and a
 * certificate, starts the script and reads the ports from its first line of output. The other
 * helpers call route_server themselves, so any of them may come first. What the server recorded is
 * read back from files in that same folder.
 */
#include "tests/support/route_server.h"

#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "tests/support/test_support.h"

extern char **environ;

namespace {

pid_t g_server;

void stop_server() {
  // kill with 0 would signal the test's own process group, so nothing is sent when no server runs.
  if (!g_server) return;
  kill(g_server, SIGTERM);
  waitpid(g_server, 0, 0);
  g_server = 0;
}

// Runs "python3 <source dir>/<script> <arguments...>" and returns the first
// line it prints ("" when it could not start).
std::string start_script(const std::string &script, const std::vector<std::string> &arguments) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The script's standard output becomes the pipe's write end, and its copy of the read end is
  // closed.
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::string path = source_dir() + "/" + script;
  // The array only points into path and arguments, which must stay unchanged until the spawn; the
  // null added below ends the list.
  std::vector<const char *> argv = {"python3", path.c_str()};
  for (const std::string &argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(0);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, "python3", &actions, 0, (char *const *)argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end, or fgets would wait forever for a script that ends
  // without printing.
  close(pipe_ends[1]);
  if (spawned != 0) {
    close(pipe_ends[0]);
    return "";
  }
  g_server = pid;
  // Exit handlers run in reverse order of registration, so the server is stopped before
  // test_support's cleanup, set up at program start, removes its folder.
  atexit(stop_server);
  FILE *out = fdopen(pipe_ends[0], "r");
  char line[256] = {};
  return out && fgets(line, sizeof line, out) ? std::string(line) : "";
}

RouteServer *start() {
  // Static, so the pointer handed out stays valid until the process ends.
  static RouteServer server = {};
  server.dir = make_temp_dir("route_server");
  if (server.dir.empty() || !make_test_certificate(server.dir, "IP:127.0.0.1,IP:127.0.0.2")) return 0;
  std::string line = start_script("tests/support/route_server.py",
                                  {server.dir + "/cert.pem", server.dir + "/key.pem", server.dir});
  int found = sscanf(line.c_str(), "ports https=%d http=%d hold=%d refused=%d", &server.https_port,
                     &server.http_port, &server.hold_port, &server.refused_port);
  // sscanf returns how many ports it read. A line such as "ports https=4001 http=4002" gives 2 and
  // counts as a failed start, as does an empty line.
  if (found != 4) return 0;
  // Set in the test's own environment, replacing earlier values, so that programs started later
  // inherit them.
  setenv("ZET_CA_FILE", (server.dir + "/cert.pem").c_str(), 1);
  setenv("ZET_CONSENT_URL", ("https://127.0.0.1:" + std::to_string(server.https_port) + "/save").c_str(), 1);
  return &server;
}

}  // namespace

bool make_test_certificate(const std::string &dir, const std::string &addresses) {
  std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                        " -keyout '" + dir + "/key.pem' -out '" + dir + "/cert.pem' -subj /CN=127.0.0.1"
                        " -addext subjectAltName=" + addresses;
  return run_command(command).exit_status == 0;
}

const RouteServer *route_server() {
  // Initialised on the first call only. A failed start is remembered as well: later calls return
  // null without trying again.
  static RouteServer *server = start();
  return server;
}

std::string https_url(const std::string &path) {
  // Without a server the URL gets port 0, so building it does not follow a null pointer.
  return "https://127.0.0.1:" + std::to_string(route_server() ? route_server()->https_port : 0) + path;
}

std::string http_url(const std::string &path) {
  return "http://127.0.0.1:" + std::to_string(route_server() ? route_server()->http_port : 0) + path;
}

std::string recorded_request(const std::string &name) {
  return route_server() ? read_text_file(route_server()->dir + "/" + name + ".txt") : "";
}

std::string requests_seen() { return route_server() ? read_text_file(route_server()->dir + "/requests.txt") : ""; }

std::string route_server_environment(const std::string &consent_url) {
  std::string dir = route_server() ? route_server()->dir : "";
  // The blank at the end lets the text stand directly before a command, as FixtureSite::build
  // joins them.
  return "ZET_CA_FILE='" + dir + "/cert.pem' ZET_CONSENT_URL='" + consent_url + "' ";
}
