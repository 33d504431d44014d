// A consent endpoint that does not answer leaves the network unreachable.
// Its own process, since the service starts once per process.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "links/url_checks.h"

namespace {

// A loopback port that nothing listens on.
int closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, (sockaddr *)&address, sizeof address);
  getsockname(fd, (sockaddr *)&address, &size);
  close(fd);
  return ntohs(address.sin_port);
}

TEST(HttpOffline, UnansweredConsentMeansUnreachable) {
  EXPECT_FALSE(url_checks_started());
  EXPECT_FALSE(url_checks_network_reachable());
  EXPECT_FALSE(url_check_submit(UrlCheck{S("https://a.test/"), LinkLocation{S("l"), 1, 1, 0, 0, 0}, 0}, DEADLINE_NONE));
  std::string endpoint = "https://127.0.0.1:" + std::to_string(closed_port()) + "/save";
  setenv("ZET_CONSENT_URL", endpoint.c_str(), 1);
  url_checks_start();
  EXPECT_TRUE(url_checks_started());
  EXPECT_FALSE(url_checks_network_reachable());
  url_checks_start();  // a second start does nothing
  EXPECT_FALSE(url_checks_network_reachable());
}

}  // namespace
