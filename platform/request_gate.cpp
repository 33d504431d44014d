// The gate: one thread, one epoll set holding the listening socket, a wake
// descriptor for stopping and every held connection.
//
// Held connections are watched edge-triggered: the gate peeks at their bytes
// without reading them, so a level-triggered set would report them ready
// again at once; each new arrival of bytes is reported once. They are kept
// in the order they came, which is also the order of their deadlines, so the
// late ones are always at the front.
//
// Records of held connections come from the gate's arena and go back to a
// free list. A record let go of while events for it wait in the same batch
// has its socket set to -1 and is skipped; one taken again by a connection
// accepted in that batch is merely looked at once more.
#include "platform/request_gate.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "platform/threads.h"

//------------------------------------------------------------------------------
// Request heads

// The bytes of a token: a method is one.
static bool byte_is_token(u8 c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

// A byte of a target as sent: anything but spaces and control bytes.
static bool byte_is_target(u8 c) { return c > 0x20 && c != 0x7F; }

RequestHeadState request_head_state(String bytes) {
  const u8 *b = bytes.data;
  const u64 size = bytes.size;
  u64 i = 0;
  for (;;) {  // empty lines before the request line
    if (i < size && b[i] == '\n') {
      i += 1;
    } else if (i + 1 < size && b[i] == '\r' && b[i + 1] == '\n') {
      i += 2;
    } else {
      break;
    }
  }
  if (i == size || (i + 1 == size && b[i] == '\r')) return RequestHeadPartial;
  u64 start = i;
  while (i < size && byte_is_token(b[i])) ++i;
  if (i == size) return RequestHeadPartial;
  if (i == start || b[i] != ' ') return RequestHeadMalformed;
  start = ++i;
  while (i < size && byte_is_target(b[i])) ++i;
  if (i == size) return RequestHeadPartial;
  if (i == start || b[i] != ' ') return RequestHeadMalformed;
  ++i;
  static const char kVersion[] = "HTTP/0.0";  // 0: any digit
  for (u64 k = 0; k < sizeof kVersion - 1; ++k, ++i) {
    if (i == size) return RequestHeadPartial;
    bool fits = kVersion[k] == '0' ? char_is_digit(b[i]) : b[i] == (u8)kVersion[k];
    if (!fits) return RequestHeadMalformed;
  }
  if (i < size && b[i] == '\r') ++i;
  if (i == size) return RequestHeadPartial;
  if (b[i] != '\n') return RequestHeadMalformed;
  ++i;
  for (;;) {  // at the start of a header line, or of the empty line
    if (i == size) return RequestHeadPartial;
    if (b[i] == '\n') return RequestHeadWhole;
    if (b[i] == '\r') {
      if (i + 1 == size) return RequestHeadPartial;
      if (b[i + 1] == '\n') return RequestHeadWhole;
    }
    const u8 *end = (const u8 *)memchr(b + i, '\n', size - i);
    if (!end) return RequestHeadPartial;
    i = (u64)(end - b) + 1;
  }
}

//------------------------------------------------------------------------------
// Records

struct HeldConnection {
  HeldConnection *next;
  HeldConnection *previous;
  int socket;  // -1 once let go of
  u64 deadline_us;
  sockaddr_storage address;
  socklen_t address_size;
};

struct RequestGate {
  int listen_socket;
  int epoll;
  int wake;   // an eventfd written to stop the thread
  int spare;  // a descriptor kept free for refusing a connection when none is left
  pthread_t thread;
  RequestGateHandOver *hand_over;
  void *context;
  u64 deadline_us;
  Arena *arena;
  HeldConnection *first;  // in order of arrival
  HeldConnection *last;
  HeldConnection *free_records;
  u64 held;  // read by other threads through request_gate_held
  u8 *peeked;  // REQUEST_HEAD_PEEK_SIZE bytes
};

// Event tags of the two descriptors that are not held connections.
static u8 g_listen_tag;
static u8 g_wake_tag;

static const char kBadRequestAnswer[] =
    "HTTP/1.1 400 Bad Request\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "Content-Length: 12\r\n"
    "Cache-Control: no-cache\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Connection: close\r\n"
    "\r\n"
    "Bad request\n";

static void count_held(RequestGate *gate, s64 change) {
  std::atomic_ref<u64>(gate->held).fetch_add((u64)change, std::memory_order_relaxed);
}

u64 request_gate_held(RequestGate *gate) {
  return std::atomic_ref<u64>(gate->held).load(std::memory_order_relaxed);
}

static HeldConnection *record_take(RequestGate *gate) {
  HeldConnection *held = gate->free_records;
  if (held) {
    gate->free_records = held->next;
  } else {
    held = PUSH_STRUCT(gate->arena, HeldConnection);
  }
  *held = HeldConnection{};
  held->socket = -1;
  return held;
}

static void record_give_back(RequestGate *gate, HeldConnection *held) {
  held->socket = -1;
  held->next = gate->free_records;
  gate->free_records = held;
}

static void link_last(RequestGate *gate, HeldConnection *held) {
  held->previous = gate->last;
  held->next = 0;
  if (gate->last) {
    gate->last->next = held;
  } else {
    gate->first = held;
  }
  gate->last = held;
  count_held(gate, 1);
}

static void unlink(RequestGate *gate, HeldConnection *held) {
  if (held->previous) {
    held->previous->next = held->next;
  } else {
    gate->first = held->next;
  }
  if (held->next) {
    held->next->previous = held->previous;
  } else {
    gate->last = held->previous;
  }
  count_held(gate, -1);
}

//------------------------------------------------------------------------------
// Held connections

// Closes a held connection (closing the socket takes it out of the set).
static void drop(RequestGate *gate, HeldConnection *held) {
  unlink(gate, held);
  close(held->socket);
  record_give_back(gate, held);
}

// Reads what came (so that closing sends no reset that could cut the
// answer), answers 400 and closes. The answer fits any socket's buffer.
static void refuse_malformed(int socket, u8 *buffer) {
  while (recv(socket, buffer, REQUEST_HEAD_PEEK_SIZE, MSG_DONTWAIT) > 0) {
  }
  ssize_t sent = send(socket, kBadRequestAnswer, sizeof kBadRequestAnswer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  (void)sent;
  shutdown(socket, SHUT_WR);
  close(socket);
}

enum HeadOutcome : u32 {
  HeadWaiting,   // keep holding the connection
  HeadHandOver,  // the library takes it
  HeadRefused,   // answered 400
  HeadGone,      // the client left or the socket failed
};

// Peeks at what came on the connection. closed_by_client: the client shut
// its end, so nothing more will come.
static HeadOutcome look_at_head(RequestGate *gate, int socket, bool closed_by_client) {
  ssize_t got = recv(socket, gate->peeked, REQUEST_HEAD_PEEK_SIZE, MSG_PEEK | MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return closed_by_client ? HeadGone : HeadWaiting;
  }
  if (got <= 0) return HeadGone;
  switch (request_head_state(String{gate->peeked, (u64)got})) {
    case RequestHeadWhole:
      return HeadHandOver;
    case RequestHeadMalformed:
      return HeadRefused;
    case RequestHeadPartial:
      break;
  }
  if ((u64)got == REQUEST_HEAD_PEEK_SIZE) return HeadHandOver;
  return closed_by_client ? HeadGone : HeadWaiting;
}

// Acts on what look_at_head found for a connection that is not held (yet,
// or any more); true when it is to be held.
static bool settle(RequestGate *gate, HeldConnection *held, HeadOutcome outcome) {
  switch (outcome) {
    case HeadWaiting:
      return true;
    case HeadHandOver:
      gate->hand_over(gate->context, held->socket, &held->address, (u32)held->address_size);
      return false;
    case HeadRefused:
      refuse_malformed(held->socket, gate->peeked);
      return false;
    case HeadGone:
      close(held->socket);
      return false;
  }
  return false;
}

static void look_at_held(RequestGate *gate, HeldConnection *held, u32 events) {
  if (held->socket < 0) return;
  bool closed_by_client = (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0;
  HeadOutcome outcome = look_at_head(gate, held->socket, closed_by_client);
  if (outcome == HeadWaiting) return;
  unlink(gate, held);
  epoll_ctl(gate->epoll, EPOLL_CTL_DEL, held->socket, 0);
  settle(gate, held, outcome);
  record_give_back(gate, held);
}

// A new connection: looked at at once (its request may be there already),
// else held until its head comes or its deadline passes.
static void take_in(RequestGate *gate, int socket, const sockaddr_storage *address, socklen_t size) {
  HeldConnection *held = record_take(gate);
  held->socket = socket;
  held->address = *address;
  held->address_size = size;
  held->deadline_us = clock_us() + gate->deadline_us;
  if (!settle(gate, held, look_at_head(gate, socket, false))) {
    record_give_back(gate, held);
    return;
  }
  epoll_event event = {};
  event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
  event.data.ptr = held;
  if (epoll_ctl(gate->epoll, EPOLL_CTL_ADD, socket, &event) != 0) {
    close(socket);
    record_give_back(gate, held);
    return;
  }
  link_last(gate, held);
}

// No descriptor is left: the connection held longest goes, or (holding
// none) the waiting connection is accepted on the spare descriptor and
// closed. False when nothing could be done.
static bool make_room(RequestGate *gate) {
  if (gate->first) {
    drop(gate, gate->first);
    return true;
  }
  if (gate->spare < 0) return false;
  close(gate->spare);
  int refused = accept4(gate->listen_socket, 0, 0, SOCK_CLOEXEC);
  if (refused >= 0) close(refused);
  gate->spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
  return refused >= 0;
}

static void accept_waiting(RequestGate *gate) {
  for (;;) {
    sockaddr_storage address;
    socklen_t size = sizeof address;
    int socket = accept4(gate->listen_socket, (sockaddr *)&address, &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket >= 0) {
      take_in(gate, socket, &address, size);
    } else if (errno == EINTR || errno == ECONNABORTED) {
      continue;
    } else if (errno == EMFILE || errno == ENFILE) {
      if (!make_room(gate)) return;
    } else {
      return;  // EAGAIN: none left waiting
    }
  }
}

static void close_late(RequestGate *gate) {
  u64 now = clock_us();
  while (gate->first && gate->first->deadline_us <= now) drop(gate, gate->first);
}

// Milliseconds until the first deadline, rounded up; -1 holding none.
static int wait_ms(RequestGate *gate) {
  if (!gate->first) return -1;
  u64 now = clock_us();
  if (gate->first->deadline_us <= now) return 0;
  return (int)((gate->first->deadline_us - now + 999) / 1000);
}

static void *gate_main(void *argument) {
  RequestGate *gate = (RequestGate *)argument;
  epoll_event events[64];
  bool stopping = false;
  while (!stopping) {
    int count = epoll_wait(gate->epoll, events, ARRAY_COUNT(events), wait_ms(gate));
    for (int i = 0; i < count; ++i) {
      void *tag = events[i].data.ptr;
      if (tag == &g_wake_tag) {
        stopping = true;
      } else if (tag == &g_listen_tag) {
        accept_waiting(gate);
      } else {
        look_at_held(gate, (HeldConnection *)tag, events[i].events);
      }
    }
    close_late(gate);
  }
  while (gate->first) drop(gate, gate->first);
  return 0;
}

//------------------------------------------------------------------------------
// Start and stop

static bool watch_descriptor(int epoll, int fd, void *tag) {
  epoll_event event = {};
  event.events = EPOLLIN;
  event.data.ptr = tag;
  return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

static void close_descriptors(RequestGate *gate) {
  if (gate->epoll >= 0) close(gate->epoll);
  if (gate->wake >= 0) close(gate->wake);
  if (gate->spare >= 0) close(gate->spare);
}

RequestGate *request_gate_start(int listen_socket, RequestGateHandOver *hand_over, void *context, u64 deadline_ms) {
  Arena *arena = arena_create_sized(MB(64), KB(64));
  RequestGate *gate = PUSH_STRUCT(arena, RequestGate);
  gate->arena = arena;
  gate->listen_socket = listen_socket;
  gate->hand_over = hand_over;
  gate->context = context;
  gate->deadline_us = (deadline_ms ? deadline_ms : REQUEST_HEAD_DEADLINE_MS) * 1000;
  gate->peeked = PUSH_ARRAY_NO_ZERO(arena, u8, REQUEST_HEAD_PEEK_SIZE);
  gate->epoll = epoll_create1(EPOLL_CLOEXEC);
  gate->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  gate->spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
  bool ready = gate->epoll >= 0 && gate->wake >= 0 && watch_descriptor(gate->epoll, gate->wake, &g_wake_tag) &&
               watch_descriptor(gate->epoll, listen_socket, &g_listen_tag) &&
               pthread_create(&gate->thread, 0, gate_main, gate) == 0;
  if (!ready) {
    close_descriptors(gate);
    arena_release(arena);
    return 0;
  }
  pthread_setname_np(gate->thread, "preview-gate");  // a refusal is ignored
  return gate;
}

void request_gate_stop(RequestGate *gate) {
  u64 one = 1;
  ssize_t written = write(gate->wake, &one, sizeof one);
  (void)written;
  pthread_join(gate->thread, 0);
  close_descriptors(gate);
  arena_release(gate->arena);
}
