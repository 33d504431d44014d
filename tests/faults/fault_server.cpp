/*
 * Starts the fault server script when its port is first asked for, and builds the URLs on that
 * port.
 */
#include "tests/faults/fault_server.h"

#include <stdio.h>

#include "tests/support/test_server.h"

namespace {

int start() {
  std::string line = start_test_server("tests/faults/fault_server.py", {});
  int port = 0;
  return sscanf(line.c_str(), "port %d", &port) == 1 ? port : 0;
}

}  // namespace

int fault_server_port() {
  // Set once per process, so a failed start stays 0.
  static int port = start();
  return port;
}

std::string fault_url(const std::string &path) {
  return "http://127.0.0.1:" + std::to_string(fault_server_port()) + path;
}

std::string fault_server_environment() { return "ZET_CONSENT_URL=" + fault_url("/save") + " "; }
