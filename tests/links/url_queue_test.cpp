/*
 * Checks a queue that passes URL checks between threads through a byte ring of fixed size. A
 * submit copies the record and its two strings into the ring, and a take copies them out into the
 * caller's arena. Both take a deadline: the current time means not to wait, and DEADLINE_NONE
 * means to wait as long as needed. The tests cover record sizes, wrapping, order, a full ring and
 * several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "links/url_queue.h"
#include "platform/threads.h"
#include "tests/support/test_support.h"

namespace {

// Stand-ins for a program's document and link records.
int g_records[2];

UrlCheck check_of(const std::string &url, const std::string &path, u64 line = 0, u32 read_body = 0) {
  LinkLocation location = {str_of(path), line, line * 3, line * 7, &g_records[0], &g_records[line & 1]};
  return UrlCheck{str_of(url), location, read_body};
}

struct QueueFixture : testing::Test {
  Arena *arena = arena_create_sized(MB(1), KB(4));
  ~QueueFixture() override { arena_release(arena); }
};

using UrlQueueTest = QueueFixture;

TEST_F(UrlQueueTest, RecordSizeRoundsEachStringToEight) {
  EXPECT_EQ(url_record_size(check_of("", "")), 64u);
  // The fixed part is 64 bytes. One byte rounds up to 8 and nine to 16, while an empty string adds
  // nothing and 16 stays 16.
  EXPECT_EQ(url_record_size(check_of("a", "123456789")), 64u + 8 + 16);
  EXPECT_EQ(url_record_size(check_of(std::string(16, 'u'), "")), 80u);
}

// Records of every size class pass through a ring that is too small to hold
// two of them, so most of them cross its end.
TEST_F(UrlQueueTest, RecordsAcrossTheRingEndReadBackIdentically) {
  // The smallest record here is 64 + 8 = 72 bytes and the largest 64 + 24 + 16 = 104, so one fits
  // and two do not.
  UrlQueue *queue = url_queue_create(arena, 120);
  for (u32 round = 0; round < 200; ++round) {
    std::string url(round % 23, (char)('a' + round % 26));
    std::string path(round % 17, (char)('0' + round % 10));
    // One byte from 0x80 up keeps the URL from being empty and tests values outside ASCII.
    url += std::string(1, (char)(0x80 + round % 100));
    UrlCheck in = check_of(url, path, round, round & 1);
    ASSERT_TRUE(url_queue_submit(queue, in, clock_us())) << round;
    // Drops the strings of each take at the end of the round; the queue was made before the mark
    // and stays.
    ArenaMark mark = mark_begin(arena);
    UrlCheck out = {};
    ASSERT_TRUE(url_queue_take(queue, arena, clock_us(), &out));
    EXPECT_EQ(std_of(out.url), url);
    EXPECT_EQ(std_of(out.location.path), path);
    EXPECT_EQ(out.location.line, in.location.line);
    EXPECT_EQ(out.location.column, in.location.column);
    EXPECT_EQ(out.location.offset, in.location.offset);
    EXPECT_EQ(out.location.document, in.location.document);
    EXPECT_EQ(out.location.node, in.location.node);
    EXPECT_EQ(out.read_body, round & 1);
    mark_end(mark);
  }
  // Both counters are running totals that do not wrap at the ring's end, so they are equal when
  // the queue is empty.
  EXPECT_EQ(queue->written, queue->read);
  EXPECT_GT(queue->written, 120u * 10);
}

TEST_F(UrlQueueTest, FirstInFirstOut) {
  UrlQueue *queue = url_queue_create(arena, 1024);
  // Each record takes 64 + 8 + 8 = 80 bytes, so ten need 800 of the 1024 and no submit has to
  // wait.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(url_queue_submit(queue, check_of("u" + std::to_string(i), "l"), clock_us()));
  EXPECT_EQ(url_queue_pending(queue), 10u);
  for (int i = 0; i < 10; ++i) {
    UrlCheck out = {};
    ASSERT_TRUE(url_queue_take(queue, arena, clock_us(), &out));
    EXPECT_EQ(std_of(out.url), "u" + std::to_string(i));
  }
  UrlCheck none = {};
  EXPECT_FALSE(url_queue_take(queue, arena, clock_us(), &none));
}

TEST_F(UrlQueueTest, ExactFitIsWrittenAtOnceOneMoreWaits) {
  UrlQueue *queue = url_queue_create(arena, 136);
  ASSERT_TRUE(url_queue_submit(queue, check_of("", ""), clock_us()));  // 64 bytes, 72 free
  // 9 bytes of url need 80: more than the free space, so it waits; with a
  // deadline already passed it gives up.
  EXPECT_FALSE(url_queue_submit(queue, check_of(std::string(9, 'x'), ""), clock_us()));
  EXPECT_TRUE(url_queue_submit(queue, check_of(std::string(8, 'x'), ""), clock_us()));  // exactly 72
  EXPECT_FALSE(url_queue_submit(queue, check_of("", ""), clock_us()));

  // A waiting submit goes through once a take frees the space.
  std::atomic<bool> queued{false};
  // The ring is full, so this waits until the take below frees 64 bytes, exactly what it needs.
  std::thread submitter([&] { queued = url_queue_submit(queue, check_of("", "", 7), DEADLINE_NONE); });
  UrlCheck out = {};
  ASSERT_TRUE(url_queue_take(queue, arena, DEADLINE_NONE, &out));
  // The join must come before the flag is read, as the submit may still be returning.
  submitter.join();
  EXPECT_TRUE(queued);
  ASSERT_TRUE(url_queue_take(queue, arena, DEADLINE_NONE, &out));
  EXPECT_EQ(out.url.size, 8u);
  ASSERT_TRUE(url_queue_take(queue, arena, DEADLINE_NONE, &out));
  EXPECT_EQ(out.location.line, 7u);
}

TEST_F(UrlQueueTest, RecordLargerThanTheRingIsRefused) {
  UrlQueue *queue = url_queue_create(arena, 64);
  // 41 bytes round up to 48, and 64 + 48 = 112 can never fit in 64. Without a deadline, waiting
  // for space would not end, so the refusal has to come at once.
  EXPECT_FALSE(url_queue_submit(queue, check_of(std::string(41, 'x'), ""), DEADLINE_NONE));
  EXPECT_EQ(url_queue_pending(queue), 0u);
}

// Several submitters and takers at once through a small ring: every record
// comes out exactly once, and each submitter's records keep their order.
TEST_F(UrlQueueTest, ConcurrentSubmitAndTakeLoseAndDuplicateNothing) {
  UrlQueue *queue = url_queue_create(arena, 256);
  const int submitters = 4, takers = 3, per_submitter = 1500;
  // Each taker takes a fixed 6000 / 3 = 2000 records. The division must leave no remainder, or
  // submitted and taken records would not match and a thread could wait forever.
  const int per_taker = submitters * per_submitter / takers;
  std::vector<std::thread> threads;
  std::vector<std::vector<std::string>> taken(takers);
  for (int s = 0; s < submitters; ++s) {
    threads.emplace_back([&, s] {
      for (int i = 0; i < per_submitter; ++i) {
        std::string url = std::to_string(s);
        url.append(":").append(std::to_string(i));
        url_queue_submit(queue, check_of(url, std::string(i % 13, 'l')), DEADLINE_NONE);
      }
    });
  }
  for (int t = 0; t < takers; ++t) {
    threads.emplace_back([&, t] {
      // Each taker allocates from its own arena, so the threads share only the queue.
      Arena *own = arena_create_sized(MB(64), KB(64));
      for (int i = 0; i < per_taker; ++i) {
        UrlCheck out = {};
        url_queue_take(queue, own, DEADLINE_NONE, &out);
        taken[t].push_back(std_of(out.url));
      }
      arena_release(own);
    });
  }
  for (std::thread &thread : threads) thread.join();
  std::set<std::string> all;
  for (int t = 0; t < takers; ++t) {
    // Order is checked within one taker, since nothing records how the takes of different takers
    // were interleaved. Starting at -1 lets record 0 pass.
    std::vector<int> last(submitters, -1);
    for (const std::string &url : taken[t]) {
      all.insert(url);
      int s = std::stoi(url.substr(0, url.find(':')));
      int i = std::stoi(url.substr(url.find(':') + 1));
      EXPECT_GT(i, last[s]) << url;
      last[s] = i;
    }
  }
  // 6000 takes that give 6000 different URLs leave no room for a lost or repeated record.
  EXPECT_EQ(all.size(), (size_t)(submitters * per_submitter));
  EXPECT_EQ(queue->written, queue->read);
}

}  // namespace
