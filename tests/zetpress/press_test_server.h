// A local HTTPS server for the zetpress tests, started once per test
// process on a free port of 127.0.0.1 with a certificate made at start, and
// stopped at exit. Starting it points ZET_CA_FILE at the certificate and
// ZET_CONSENT_URL at its consent route, so the programs the tests run
// trust it and ask it for consent.
#pragma once

#include <string>

// 0 when the server could not be started.
int press_test_server_port();
std::string press_url(const std::string &path);
