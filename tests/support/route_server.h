// The one local test server (tests/support/route_server.py): HTTPS on
// 127.0.0.1 and 127.0.0.2, plain HTTP on 127.0.0.1, a port that never
// answers and one where nothing listens, all serving one route table. A
// test process starts it on first use, with a certificate made for it, and
// it ends with that process. Starting it points ZET_CA_FILE at the
// certificate and ZET_CONSENT_URL at its https /save route, for the tests
// and the programs they run.
#pragma once

#include <string>

struct RouteServer {
  int https_port;    // TLS on 127.0.0.1 and 127.0.0.2
  int http_port;     // plain HTTP on 127.0.0.1
  int hold_port;     // accepts and never answers
  int refused_port;  // nothing listens
  std::string dir;   // the certificate, the request log, recorded requests
};

// Null when the server could not be started; a test that needs it fails
// then (REQUIRE_ROUTE_SERVER), it is never skipped.
const RouteServer *route_server();
#define REQUIRE_ROUTE_SERVER() ASSERT_NE(route_server(), nullptr) << "the local test server did not start"

std::string https_url(const std::string &path);
std::string http_url(const std::string &path);
// The text a /record/NAME request left, empty when none arrived.
std::string recorded_request(const std::string &name);
// Every request path the server has seen, one per line.
std::string requests_seen();
// The environment settings for a program run: the certificate, and the
// consent request going to the given URL.
std::string route_server_environment(const std::string &consent_url);

// A self-signed certificate for the given subject addresses (openssl's
// subjectAltName form, "IP:127.0.0.1,IP:127.0.0.2"): dir/cert.pem and
// dir/key.pem. False when openssl failed.
bool make_test_certificate(const std::string &dir, const std::string &addresses = "IP:127.0.0.1");
