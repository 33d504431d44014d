/*
 * Starts a Python HTTPS server on first use and keeps its port and directory in one static record,
 * from which the other functions build their strings.
 */
#include "tests/zetbuild/late_server.h"

#include <stdio.h>

#include "tests/support/test_server.h"
#include "tests/support/test_support.h"

namespace {

LateServer *start() {
  static LateServer server = {};
  server.dir = make_temp_dir("late_server");
  if (server.dir.empty() || !make_test_certificate(server.dir)) return 0;
  std::string line = start_test_server("tests/zetbuild/late_server.py",
                                       {server.dir + "/cert.pem", server.dir + "/key.pem", server.dir});
  // A line such as "port 40123" stores 40123 and yields the record; anything else yields null.
  return sscanf(line.c_str(), "port %d", &server.port) == 1 ? &server : 0;
}

}  // namespace

const LateServer *late_server() {
  // Initialised once per process, so a failed start stays null and is not retried.
  static LateServer *server = start();
  return server;
}

// Dereferences late_server(), so it must have returned non-null.
std::string late_url(const std::string &path) {
  return "https://127.0.0.1:" + std::to_string(late_server()->port) + path;
}

std::string late_server_environment(const std::string &consent_path) {
  // The trailing blank lets a command follow directly.
  return "ZET_CA_FILE='" + late_server()->dir + "/cert.pem' ZET_CONSENT_URL='" + late_url(consent_path) + "' ";
}

std::string late_server_requests() { return read_text_file(late_server()->dir + "/requests.txt"); }
