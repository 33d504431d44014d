// Local test servers: a Python script under tests/ started by the test
// process, which prints one line naming its ports and then serves on
// 127.0.0.1 until the test process ends.
#pragma once

#include <string>
#include <vector>

// A self-signed certificate for the given subject addresses (openssl's
// subjectAltName form, "IP:127.0.0.1,IP:127.0.0.2"): dir/cert.pem and
// dir/key.pem. False when openssl failed.
bool make_test_certificate(const std::string &dir, const std::string &addresses = "IP:127.0.0.1");

// Runs "python3 <source dir>/<script> <arguments...>" and returns the first
// line it prints ("" when it could not start). The server is stopped when
// the test process exits.
std::string start_test_server(const std::string &script, const std::vector<std::string> &arguments);
