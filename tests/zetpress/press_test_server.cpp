#include "tests/zetpress/press_test_server.h"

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
                        " -addext subjectAltName=IP:127.0.0.1";
  return run_command(command).exit_status == 0;
}

int spawn_server(const std::string &dir) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::string script = source_dir() + "/tests/zetpress/press_test_server.py";
  std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
  const char *argv[] = {"python3", script.c_str(), cert.c_str(), key.c_str(), 0};
  int spawned = posix_spawnp(&g_server_pid, "python3", &actions, 0, (char *const *)argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  if (spawned != 0) {
    close(pipe_ends[0]);
    g_server_pid = 0;
    return 0;
  }
  atexit(stop_server);
  FILE *out = fdopen(pipe_ends[0], "r");
  char line[128] = {};
  int port = 0;
  if (out && fgets(line, sizeof line, out) && sscanf(line, "port=%d", &port) == 1) return port;
  return 0;
}

int start() {
  std::string dir = make_temp_dir("press_server");
  if (!make_certificate(dir)) return 0;
  int port = spawn_server(dir);
  if (!port) return 0;
  setenv("ZET_CA_FILE", (dir + "/cert.pem").c_str(), 1);
  setenv("ZET_CONSENT_URL", ("https://127.0.0.1:" + std::to_string(port) + "/consent").c_str(), 1);
  return port;
}

}  // namespace

int press_test_server_port() {
  static int port = start();
  return port;
}

std::string press_url(const std::string &path) {
  return "https://127.0.0.1:" + std::to_string(press_test_server_port()) + path;
}
