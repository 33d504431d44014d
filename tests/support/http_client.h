// A plain HTTP client over sockets for tests of the preview server: raw
// bytes out, the answer read until the server closes the connection.
// Every read gives up after 20 seconds.
#pragma once

#include <map>
#include <string>

#include "foundation/base.h"

struct HttpReply {
  int status = 0;                              // 0: no status line came back
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string raw;
};

// A connected socket to 127.0.0.1, or -1.
int http_connect(u16 port);
bool http_send_all(int fd, const std::string &bytes);
// Reads until the server closes the connection.
std::string http_read_to_end(int fd);
HttpReply http_parse_reply(const std::string &raw);
// One request on a connection of its own, sent as given.
HttpReply http_exchange(u16 port, const std::string &request);
// "METHOD target HTTP/1.1" with Host, "Connection: close" and the extra
// header lines (each ending in CR LF).
std::string http_request(const std::string &method, const std::string &target, const std::string &headers = "");

// An open event stream of the preview server, read as HTTP/1.0 so that the
// body is the stream as sent (no chunks).
struct EventStreamClient {
  int fd = -1;
  std::string received;

  explicit EventStreamClient(u16 port);
  ~EventStreamClient();
  // Reads until the text has come (true), or the stream ends or times out.
  bool wait_for(const std::string &text);
  // True when the server closes the stream.
  bool ends();
};
