/*
 * Sends raw requests over loopback sockets and takes the answers apart for the tests.
 * http_exchange is the whole path: connect, send, read until the connection closes, parse. It
 * relies on the server closing, which is why http_request asks for "Connection: close"; otherwise
 * the read lasts until the timeout. EventStreamClient keeps its socket open instead and gathers
 * what arrives in one growing text.
 */
#include "tests/support/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/preview_server.h"

int http_connect(u16 port) {
  // Close-on-exec keeps programs started by the test from inheriting the socket, which would hold
  // the connection open after it is closed here.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, (sockaddr *)&address, sizeof address) != 0) {
    close(fd);
    return -1;
  }
  timeval timeout = {20, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

bool http_send_all(int fd, const std::string &bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    // send may take only part of the bytes, so the loop goes on from where it stopped.
    // MSG_NOSIGNAL turns a connection closed by the server into an error result; a SIGPIPE would
    // end the test process.
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += (size_t)n;
  }
  return true;
}

std::string http_read_to_end(int fd) {
  std::string bytes;
  char buffer[16384];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // Zero is the server's close and a negative value an error or the timeout; in both cases the
    // bytes read so far are returned.
    if (n <= 0) break;
    bytes.append(buffer, (size_t)n);
  }
  return bytes;
}

static std::string lower(std::string text) {
  for (char &c : text) c = (char)tolower((unsigned char)c);
  return text;
}

HttpReply http_parse_reply(const std::string &raw) {
  HttpReply reply;
  reply.raw = raw;
  if (raw.compare(0, 9, "HTTP/1.1 ") != 0 && raw.compare(0, 9, "HTTP/1.0 ") != 0) return reply;
  // The status follows the nine characters of the version and its blank: "HTTP/1.1 404 Not Found"
  // gives 404.
  reply.status = atoi(raw.c_str() + 9);
  size_t head_end = raw.find("\r\n\r\n");
  // A reply cut off inside its head keeps its status and raw text, but has no headers or body.
  if (head_end == std::string::npos) return reply;
  size_t line = raw.find("\r\n") + 2;
  // head_end is the line end of the last header, so that header is still read and the next step
  // goes past it. For "HTTP/1.1 200 OK" without headers, head_end is 15 and line is 17, so the
  // loop does not run.
  while (line < head_end) {
    size_t next = raw.find("\r\n", line);
    std::string header = raw.substr(line, next - line);
    size_t colon = header.find(':');
    if (colon != std::string::npos) {
      size_t value = header.find_first_not_of(' ', colon + 1);
      // A header that comes twice keeps its last value.
      reply.headers[lower(header.substr(0, colon))] = value == std::string::npos ? "" : header.substr(value);
    }
    line = next + 2;
  }
  reply.body = raw.substr(head_end + 4);
  return reply;
}

HttpReply http_exchange(u16 port, const std::string &request) {
  int fd = http_connect(port);
  if (fd < 0) return HttpReply{};
  http_send_all(fd, request);
  HttpReply reply = http_parse_reply(http_read_to_end(fd));
  close(fd);
  return reply;
}

std::string http_request(const std::string &method, const std::string &target, const std::string &headers) {
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n";
}

EventStreamClient::EventStreamClient(u16 port) {
  fd = http_connect(port);
  if (fd >= 0) http_send_all(fd, "GET " PREVIEW_EVENTS_PATH " HTTP/1.0\r\n\r\n");
}

EventStreamClient::~EventStreamClient() {
  if (fd >= 0) close(fd);
}

bool EventStreamClient::wait_for(const std::string &text) {
  char buffer[4096];
  // Searches what has already arrived before reading, and received is never emptied, so text that
  // came during an earlier wait is found at once.
  while (received.find(text) == std::string::npos) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    received.append(buffer, (size_t)n);
  }
  return true;
}

bool EventStreamClient::ends() {
  char buffer[4096];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) return true;
    // A timeout also lands here, so a stream that merely stays silent does not count as ended.
    if (n < 0) return false;
    received.append(buffer, (size_t)n);
  }
}
