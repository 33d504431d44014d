/*
 * Starts Python servers for tests and stops them when the test process exits. start_test_server
 * can be called several times; each process it starts joins one list, which a single exit handler
 * works through. The caller gets the script's first output line and reads the ports from it. That
 * line also tells that the script is running, so call this before connecting.
 */
#include "tests/support/test_server.h"

#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/test_support.h"

extern char **environ;

namespace {

std::vector<pid_t> g_servers;

void stop_servers() {
  for (pid_t pid : g_servers) {
    kill(pid, SIGTERM);
    // Waits for the server to be gone before going on, so that none outlives the tests.
    waitpid(pid, 0, 0);
  }
  g_servers.clear();
}

}  // namespace

bool make_test_certificate(const std::string &dir, const std::string &addresses) {
  std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                        " -keyout '" + dir + "/key.pem' -out '" + dir + "/cert.pem' -subj /CN=127.0.0.1"
                        " -addext subjectAltName=" + addresses;
  return run_command(command).exit_status == 0;
}

std::string start_test_server(const std::string &script, const std::vector<std::string> &arguments) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::string path = source_dir() + "/" + script;
  std::vector<const char *> argv = {"python3", path.c_str()};
  for (const std::string &argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(0);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, "python3", &actions, 0, (char *const *)argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Once this copy is closed, the script holds the write end, and its death without output ends
  // the read below with "".
  close(pipe_ends[1]);
  if (spawned != 0) {
    close(pipe_ends[0]);
    return "";
  }
  // The list is empty only before the first server, so the handler is registered once and not
  // again for later ones.
  if (g_servers.empty()) atexit(stop_servers);
  g_servers.push_back(pid);
  FILE *out = fdopen(pipe_ends[0], "r");
  char line[256] = {};
  return out && fgets(line, sizeof line, out) ? std::string(line) : "";
}
