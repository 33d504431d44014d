#include "tests/zetbuild/late_server.h"

#include <signal.h>
#include <spawn.h>
#include <stdio.h>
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

bool spawn_server(LateServer *server) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::string script = source_dir() + "/tests/zetbuild/late_server.py";
  std::string cert = server->dir + "/cert.pem", key = server->dir + "/key.pem";
  const char *argv[] = {"python3", script.c_str(), cert.c_str(), key.c_str(), server->dir.c_str(), 0};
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
  char line[128] = {};
  bool read = out && fgets(line, sizeof line, out);
  return read && sscanf(line, "port %d", &server->port) == 1;
}

LateServer *start() {
  static LateServer server = {};
  server.dir = make_temp_dir("late_server");
  if (server.dir.empty() || !make_certificate(server.dir) || !spawn_server(&server)) return 0;
  return &server;
}

}  // namespace

const LateServer *late_server() {
  static LateServer *server = start();
  return server;
}

std::string late_url(const std::string &path) {
  return "https://127.0.0.1:" + std::to_string(late_server()->port) + path;
}

std::string late_server_environment(const std::string &consent_path) {
  return "ZET_CA_FILE='" + late_server()->dir + "/cert.pem' ZET_CONSENT_URL='" + late_url(consent_path) + "' ";
}

std::string late_server_requests() { return read_text_file(late_server()->dir + "/requests.txt"); }
