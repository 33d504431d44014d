/*
 * Starts the HTTPS server on the first request for its port or for a URL, with start() run once
 * through a function-local static, so a failed start leaves port 0 for the whole process.
 */
#include "tests/zetpress/press_test_server.h"

#include <stdio.h>
#include <stdlib.h>

#include "tests/support/test_server.h"
#include "tests/support/test_support.h"

namespace {

int start() {
  std::string dir = make_temp_dir("press_server");
  if (!make_test_certificate(dir)) return 0;
  std::string line = start_test_server("tests/zetpress/press_test_server.py", {dir + "/cert.pem", dir + "/key.pem"});
  int port = 0;
  if (sscanf(line.c_str(), "port=%d", &port) != 1) return 0;
  // Set before the port is handed out, so programs run afterwards inherit both.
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
