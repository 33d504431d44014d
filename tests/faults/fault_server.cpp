#include "tests/faults/fault_server.h"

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

int start() {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::string script = source_dir() + "/tests/faults/fault_server.py";
  const char *argv[] = {"python3", script.c_str(), 0};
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
  char line[64] = {};
  int port = 0;
  if (out && fgets(line, sizeof line, out) && sscanf(line, "port %d", &port) == 1) return port;
  return 0;
}

}  // namespace

int fault_server_port() {
  static int port = start();
  return port;
}

std::string fault_url(const std::string &path) {
  return "http://127.0.0.1:" + std::to_string(fault_server_port()) + path;
}

std::string fault_server_environment() { return "ZET_CONSENT_URL=" + fault_url("/save") + " "; }
