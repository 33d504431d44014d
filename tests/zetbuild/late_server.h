// A local HTTPS server for the build run tests, started once per test
// process on a free loopback port with a certificate made at start, and
// stopped at exit. The programs under test find it through ZET_CA_FILE.
#pragma once

#include <string>

struct LateServer {
  int port;
  std::string dir;  // holds cert.pem and the request log
};

// Null when the server could not be started.
const LateServer *late_server();
std::string late_url(const std::string &path);
// The environment settings that point a program at the server, with the
// consent request going to the given path.
std::string late_server_environment(const std::string &consent_path = "/save");
// The request paths the server has seen, one per line.
std::string late_server_requests();
