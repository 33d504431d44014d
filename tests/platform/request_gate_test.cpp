// The request gate on a real listening socket, with a short deadline and a
// hand-over that echoes the head it finds unread on the socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/request_gate.h"
#include "platform/threads.h"
#include "tests/support/http_client.h"
#include "tests/support/test_support.h"

namespace {

// The timing checks below derive from this value: a silent connection must last at least 280 ms
// (20 ms of slack) and less than 900 ms.
const u64 kDeadlineMs = 300;

// The kernel keeps one folder per thread of the process in /proc/self/task, so the count covers
// threads started by any library too. The entries "." and ".." add 0.
u64 thread_count() {
  u64 count = 0;
  DIR *tasks = opendir("/proc/self/task");
  for (dirent *d = readdir(tasks); d; d = readdir(tasks)) count += d->d_name[0] != '.';
  closedir(tasks);
  return count;
}

// Answers 200 with the bytes read from the socket as the body: what the gate
// left unread.
void echo_head(void *context, int socket, const void *address, u32 address_size) {
  char head[REQUEST_HEAD_PEEK_SIZE];
  // A single read that does not wait: if the gate had consumed the head, this would fail at once
  // and give an empty body, so the test fails on the comparison instead of hanging here.
  ssize_t got = recv(socket, head, sizeof head, MSG_DONTWAIT);
  std::string body = got > 0 ? std::string(head, (size_t)got) : "";
  std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  // MSG_NOSIGNAL turns a client that has already gone into an error return; otherwise SIGPIPE
  // would end the whole test process.
  send(socket, answer.data(), answer.size(), MSG_NOSIGNAL);
  // The hand-over owns the socket from here on. Closing it is also what lets a client that reads
  // to the end finish.
  close(socket);
  (void)context, (void)address, (void)address_size;
}

class RequestGateTest : public testing::Test {
 protected:
  int listener = -1;
  u16 port = 0;
  // Stays null when a step of SetUp fails before the gate starts, and is set to null by a test
  // that stops the gate itself; TearDown then skips the stop.
  RequestGate *gate = 0;

  void SetUp() override {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The port stays 0, so the kernel picks a free one at bind and getsockname reads it back
    // below. Test runs side by side do not collide.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, (sockaddr *)&address, sizeof address), 0);
    ASSERT_EQ(listen(listener, SOMAXCONN), 0);
    socklen_t size = sizeof address;
    getsockname(listener, (sockaddr *)&address, &size);
    port = ntohs(address.sin_port);
    gate = request_gate_start(listener, echo_head, 0, kDeadlineMs);
    ASSERT_NE(gate, nullptr);
  }
  void TearDown() override {
    // The gate goes first, because it accepts on the listener that is closed next.
    if (gate) request_gate_stop(gate);
    close(listener);
  }
  // Polls the count of held connections until it is n (bounded).
  bool held_becomes(u64 n) {
    // 500 rounds of 10 ms give about 5 s, and the check after the loop covers the last sleep.
    for (int i = 0; i < 500; ++i) {
      if (request_gate_held(gate) == n) return true;
      sleep_ms(10);
    }
    return request_gate_held(gate) == n;
  }
};

// Milliseconds until the server closes the connection (reading and
// dropping whatever comes).
u64 ms_until_closed(int fd) {
  u64 start = clock_us();
  char buffer[256];
  // Ends on 0 (an orderly close) and on -1 (a reset or another error) alike, so either counts as
  // closed. Without a receive timeout on the socket it blocks for as long as the server keeps the
  // connection.
  while (recv(fd, buffer, sizeof buffer, 0) > 0) {
  }
  return (clock_us() - start) / 1000;
}

}  // namespace

TEST(RequestHead, States) {
  struct Case {
    std::string bytes;
    RequestHeadState state;
  };
  // Only the request line is judged: "broken header" still makes a whole head, as does a bare line
  // feed for a line end. A malformed line is reported without waiting for the blank line, and some
  // are known before their line ends.
  const Case cases[] = {
      {"", RequestHeadPartial},
      {"\r", RequestHeadPartial},
      {"\r\n\r\n", RequestHeadPartial},
      {"GET", RequestHeadPartial},
      {"GET /index.html HTTP/1.", RequestHeadPartial},
      {"GET /index.html HTTP/1.1\r\n", RequestHeadPartial},
      {"GET /index.html HTTP/1.1\r\nHost: x\r\n", RequestHeadPartial},
      {"GET /index.html HTTP/1.1\r\nHost: x\r\n\r", RequestHeadPartial},
      {"GET /index.html HTTP/1.1\r\n\r\n", RequestHeadWhole},
      {"GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n", RequestHeadWhole},
      {"GET /index.html HTTP/1.1\nHost: x\n\n", RequestHeadWhole},
      {"\r\n\nGET / HTTP/1.0\r\n\r\n", RequestHeadWhole},
      {"OPTIONS * HTTP/1.1\r\n\r\n", RequestHeadWhole},
      {"M-SEARCH /caf\xc3\xa9?q=%20 HTTP/9.9\r\nbroken header\r\n\r\nbody", RequestHeadWhole},
      {"GARBAGE\r\n", RequestHeadMalformed},
      {"GET\r\n\r\n", RequestHeadMalformed},
      {"GET /\r\n\r\n", RequestHeadMalformed},
      {"GET /a b HTTP/1.1\r\n", RequestHeadMalformed},
      {"GET  / HTTP/1.1\r\n", RequestHeadMalformed},
      {" GET / HTTP/1.1\r\n", RequestHeadMalformed},
      {"GET / HTTP/1.1 \r\n", RequestHeadMalformed},
      {"GET / HTTP/11\r\n", RequestHeadMalformed},
      {"GET / http/1.1\r\n", RequestHeadMalformed},
      {"GET / HTTP/1.1\r\r\n", RequestHeadMalformed},
      {"G(T / HTTP/1.1\r\n", RequestHeadMalformed},
      {"\r\r\n", RequestHeadMalformed},
      {std::string("GET /a\0b HTTP/1.1\r\n", 19), RequestHeadMalformed},
      {"GET /a\tb HTTP/1.1\r\n", RequestHeadMalformed},
      {"GET /a\x7f HTTP/1.1\r\n", RequestHeadMalformed},
      {"\x16\x03\x01", RequestHeadMalformed},  // known at its first byte
      {std::string("\0", 1), RequestHeadMalformed},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(request_head_state(str_of(c.bytes)), c.state) << "bytes: " << c.bytes;
  }
  {
    SCOPED_TRACE("every part of a whole head is partial; of a malformed one, partial or malformed");
    for (const Case &c : cases) {
      if (c.state == RequestHeadPartial) continue;
      size_t end = c.state == RequestHeadWhole ? c.bytes.find("\n\n") : c.bytes.size();
      // The result is the index of the last line feed of the blank line. For "GET /index.html
      // HTTP/1.1" with its blank line, 28 bytes in all, the match is at 24 and end is 27, so
      // prefixes of 0 to 26 bytes are tried. A body after the head stays out of it.
      if (end == std::string::npos) end = c.bytes.find("\r\n\r\n", c.bytes.find_first_not_of("\r\n") + 1) + 3;
      for (size_t size = 0; size < end; ++size) {
        RequestHeadState state = request_head_state(str_of(c.bytes.substr(0, size)));
        EXPECT_TRUE(state == RequestHeadPartial || (c.state == RequestHeadMalformed && state == c.state))
            << "first " << size << " bytes of: " << c.bytes;
      }
    }
  }
}

// A head that comes in pieces within the deadline is handed over whole and
// unread; a malformed one is answered 400 at once.
TEST_F(RequestGateTest, HandsOverWholeHeadsAndRefusesMalformedOnes) {
  const std::string head = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  int fd = http_connect(port);
  // The head has 45 bytes, so it goes out in five pieces with about 100 ms of pauses, well inside
  // the 300 ms deadline.
  for (size_t at = 0; at < head.size(); at += 10) {
    http_send_all(fd, head.substr(at, 10));
    sleep_ms(20);
  }
  HttpReply reply = http_parse_reply(http_read_to_end(fd));
  close(fd);
  EXPECT_EQ(reply.status, 200);
  // Equal only if the gate looked at the bytes without taking them off the socket.
  EXPECT_EQ(reply.body, head);

  // The second input has no line end at all, so its refusal shows that the gate does not wait for
  // one.
  for (const char *bytes : {"GARBAGE\r\n\r\n", "\x16\x03\x01\x02", "GET /a b HTTP/1.1\r\n\r\n"}) {
    int refused = http_connect(port);
    http_send_all(refused, bytes);
    HttpReply bad = http_parse_reply(http_read_to_end(refused));
    close(refused);
    EXPECT_EQ(bad.status, 400) << bytes;
    EXPECT_EQ(bad.body, "Bad request\n") << bytes;
    EXPECT_EQ(bad.headers["connection"], "close");
  }
  EXPECT_TRUE(held_becomes(0));
}

// Silent and trickling clients are closed at the deadline; one that leaves
// is let go of; many at once are held and all closed when the gate stops,
// and its thread ends.
TEST_F(RequestGateTest, ConnectionsWithoutAHeadAreClosedAtTheDeadline) {
  {
    u64 start = clock_us();
    int silent = http_connect(port);
    ms_until_closed(silent);
    u64 ms = (clock_us() - start) / 1000;
    // The clock starts before the connect, so the measured time can only be longer than the gate's
    // own; the 20 ms allow for coarse timers.
    EXPECT_GE(ms + 20, kDeadlineMs);
    EXPECT_LT(ms, 3 * kDeadlineMs);
    close(silent);
  }
  {
    u64 start = clock_us();
    int trickling = http_connect(port);
    std::thread trickle([&] {
      http_send_all(trickling, "GET /");
      // Up to 40 bytes at 50 ms each last about 2 s, far past the 900 ms bound, so a deadline
      // renewed by each byte would show. A failed send ends the loop early.
      for (int i = 0; i < 40 && http_send_all(trickling, "a"); ++i) sleep_ms(50);
    });
    ms_until_closed(trickling);
    u64 ms = (clock_us() - start) / 1000;
    // The time is taken before the join, which may wait for one more pause. The join must come
    // before the close, or the thread could send on a descriptor number already reused.
    trickle.join();
    EXPECT_LT(ms, 3 * kDeadlineMs) << "trickled bytes do not keep a connection";
    close(trickling);
  }
  int leaving = http_connect(port);
  http_send_all(leaving, "GET / HTTP/1.1\r\n");
  // Waiting for 1 first matters: the count is also 0 before the gate has accepted the connection,
  // and the check for 0 below would then prove nothing.
  ASSERT_TRUE(held_becomes(1));
  close(leaving);
  EXPECT_TRUE(held_becomes(0)) << "a client that left is let go of before the deadline";

  request_gate_stop(gate);
  // With a deadline of 60 s the idle connections cannot time out during the test, so it is the
  // stop that closes them. The former gate is stopped first since both use the same listener.
  gate = request_gate_start(listener, echo_head, 0, 60 * 1000);
  // Taken while the new gate runs, so its thread is included and one less is expected after the
  // stop.
  u64 threads = thread_count();
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) idle.push_back(http_connect(port));
  ASSERT_TRUE(held_becomes(200));
  request_gate_stop(gate);
  gate = 0;
  EXPECT_EQ(thread_count(), threads - 1);
  for (int fd : idle) {
    EXPECT_LT(ms_until_closed(fd), 1000u);
    close(fd);
  }
}

// With no descriptor left, the connection held longest makes room for the
// new one.
TEST_F(RequestGateTest, OutOfDescriptorsTheOldestHeldConnectionGoes) {
  rlimit before;
  getrlimit(RLIMIT_NOFILE, &before);
  // dup returns the lowest free number, which tells roughly how many descriptors are in use.
  int probe = dup(0);
  close(probe);
  // Only the soft limit drops; keeping the hard one allows the restore at the end. Both ends of a
  // connection live in this process, so 60 connections would need 120 descriptors where about 100
  // are left.
  rlimit low = {(rlim_t)probe + 100, before.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> idle;
  for (int i = 0; i < 60; ++i) {
    idle.push_back(http_connect(port));
    sleep_ms(2);  // in order of arrival
  }
  int fd = http_connect(port);
  http_send_all(fd, "GET / HTTP/1.1\r\n\r\n");
  HttpReply reply = http_parse_reply(http_read_to_end(fd));
  close(fd);
  EXPECT_EQ(reply.status, 200);
  // If the oldest connection were still open, recv would give -1 after a second instead of
  // blocking forever; 0 means the gate closed it.
  timeval second = {1, 0};
  setsockopt(idle.front(), SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second);
  char byte;
  EXPECT_EQ(recv(idle.front(), &byte, 1, 0), 0) << "the oldest was closed";
  for (int held : idle) close(held);
  // The limit belongs to the whole process, so later tests would inherit the low one.
  setrlimit(RLIMIT_NOFILE, &before);
}
