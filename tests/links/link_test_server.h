// A local HTTPS/HTTP server for the link-checking tests, started once per
// test process on free loopback ports with a certificate made at start, and
// stopped at exit. Starting it also points ZET_CA_FILE at that certificate
// and ZET_CONSENT_URL at its consent route.
#pragma once

#include <string>

struct LinkTestServer {
  int https_port;    // TLS on 127.0.0.1 and 127.0.0.2
  int http_port;     // plain HTTP on 127.0.0.1
  int hold_port;     // accepts and never answers
  int refused_port;  // nothing listens
  std::string log_dir;
};

// Null when the server could not be started.
const LinkTestServer *link_test_server();
std::string https_url(const std::string &path);
std::string http_url(const std::string &path);
// The text a /record/NAME request left, empty when none arrived.
std::string recorded_request(const std::string &name);
