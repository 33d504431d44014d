/*
 * Starts a server script on first use, reads its ports from the line it prints, and builds URLs
 * and log paths from them. The helpers below need a running server, so a test checks
 * link_test_server for null first.
 */
#include "tests/links/link_test_server.h"

#include <stdio.h>
#include <stdlib.h>

#include "tests/support/test_server.h"
#include "tests/support/test_support.h"

namespace {

LinkTestServer *start() {
  static LinkTestServer server = {};
  std::string dir = make_temp_dir("links");
  server.log_dir = dir + "/log";
  run_command("mkdir -p '" + server.log_dir + "'");
  if (!make_test_certificate(dir, "IP:127.0.0.1,IP:127.0.0.2")) return 0;
  std::string line = start_test_server("tests/links/link_test_server.py",
                                       {dir + "/cert.pem", dir + "/key.pem", server.log_dir});
  // sscanf returns how many ports it read; fewer than four means that the server did not come up
  // properly.
  int found = sscanf(line.c_str(), "ports https=%d http=%d hold=%d refused=%d", &server.https_port,
                     &server.http_port, &server.hold_port, &server.refused_port);
  if (found != 4) return 0;
  setenv("ZET_CA_FILE", (dir + "/cert.pem").c_str(), 1);
  std::string consent = "https://127.0.0.1:" + std::to_string(server.https_port) + "/save";
  setenv("ZET_CONSENT_URL", consent.c_str(), 1);
  return &server;
}

}  // namespace

const LinkTestServer *link_test_server() {
  // The static is set once, so a failed start is remembered as null and not tried again.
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
