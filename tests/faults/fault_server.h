// The misbehaving HTTP server of the fault tests (fault_server.py), started
// once per test process on a free port of 127.0.0.1 and stopped at exit.
#pragma once

#include <string>

// 0 when the server could not be started.
int fault_server_port();
// "http://127.0.0.1:PORT" followed by the path.
std::string fault_url(const std::string &path);
// Environment settings for a program run: the consent request goes to the
// server's /save route.
std::string fault_server_environment();
