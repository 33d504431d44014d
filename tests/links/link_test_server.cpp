#include "tests/links/link_test_server.h"

#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/test_support.h"

extern char **environ;

namespace {

pid_t g_server_pid = 0;

void stop_server() {
  if (g_server_pid > 0) {
    kill(g_server_pid, SIGTERM);
    waitpid(g_server_pid, 0, 0);
    g_server_pid = 0;
  }
}

bool make_certificate(const std::string &dir) {
  std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                        " -keyout '" + dir + "/key.pem' -out '" + dir + "/cert.pem' -subj /CN=127.0.0.1"
                        " -addext subjectAltName=IP:127.0.0.1,IP:127.0.0.2";
  return run_command(command).exit_status == 0;
}

bool spawn_server(const std::string &dir, LinkTestServer *server) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::string script = source_dir() + "/tests/links/link_test_server.py";
  std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
  const char *argv[] = {"python3", script.c_str(), cert.c_str(), key.c_str(), server->log_dir.c_str(), 0};
  int spawned = posix_spawnp(&g_server_pid, "python3", &actions, 0, (char *const *)argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  if (spawned != 0) {
    close(pipe_ends[0]);
    g_server_pid = 0;
    return false;
  }
  atexit(stop_server);
  FILE *out = fdopen(pipe_ends[0], "r");
  char line[256] = {};
  bool read = out && fgets(line, sizeof line, out);
  int found = read ? sscanf(line, "ports https=%d http=%d hold=%d refused=%d", &server->https_port,
                            &server->http_port, &server->hold_port, &server->refused_port)
                   : 0;
  return found == 4;
}

LinkTestServer *start() {
  static LinkTestServer server = {};
  std::string dir = make_temp_dir("links");
  server.log_dir = dir + "/log";
  run_command("mkdir -p '" + server.log_dir + "'");
  if (!make_certificate(dir) || !spawn_server(dir, &server)) return 0;
  setenv("ZET_CA_FILE", (dir + "/cert.pem").c_str(), 1);
  std::string consent = "https://127.0.0.1:" + std::to_string(server.https_port) + "/save";
  setenv("ZET_CONSENT_URL", consent.c_str(), 1);
  return &server;
}

}  // namespace

const LinkTestServer *link_test_server() {
  static LinkTestServer *server = start();
  return server;
}

std::string https_url(const std::string &path) {
  return "https://127.0.0.1:" + std::to_string(link_test_server()->https_port) + path;
}

std::string http_url(const std::string &path) {
  return "http://127.0.0.1:" + std::to_string(link_test_server()->http_port) + path;
}

std::string recorded_request(const std::string &name) {
  return read_text_file(link_test_server()->log_dir + "/" + name + ".txt");
}
