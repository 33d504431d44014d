// Pathological inputs (the patterns of the linear-work tests, made larger):
// each pattern is parsed at three sizes, doubling, and the time per input
// byte and the peak memory per input byte are printed with the ratio from
// the smallest to the largest size. A linear parser keeps both ratios near
// 1; a quadratic one doubles the time ratio with each step. Every case runs
// in a child process so that its peak memory is its own.
//
//   zet_adversarial_bench [scale]   (scale 1: about 8 MB at the smallest size)
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/arena.h"
#include "platform/memory.h"
#include "tests/zet/pathological_inputs.h"
#include "zet/parser.h"

namespace {

double thread_seconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

struct Measure {
  u64 bytes;
  double seconds;
  double peak_bytes;
};

// In the child: lex and parse, best of three; the seconds go back in a pipe.
void run_child(const std::string &text, int out) {
  ThreadContext *context = context_create();
  context->is_main = 1;
  context_install(context);
  g_system_info.page_size = memory_page_size();
  Arena *arena = arena_create_sized(GB(64), MB(64));
  String source = {(u8 *)text.data(), text.size()};
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    ArenaMark mark = mark_begin(arena);
    double start = thread_seconds();
    TokenArray tokens = lex_document(arena, source);
    parse_document(arena, source, tokens, nullptr);
    double seconds = thread_seconds() - start;
    if (seconds < best) best = seconds;
    mark_end(mark);
  }
  if (write(out, &best, sizeof best) != sizeof best) _exit(2);
  _exit(0);
}

Measure measure(const std::string &text) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) exit(1);
  fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    run_child(text, pipe_ends[1]);
  }
  close(pipe_ends[1]);
  double seconds = 0;
  if (read(pipe_ends[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
  close(pipe_ends[0]);
  int status = 0;
  rusage usage = {};
  wait4(child, &status, 0, &usage);
  return Measure{text.size(), seconds, (double)usage.ru_maxrss * 1024.0};
}

}  // namespace

int main(int argc, char **argv) {
  double scale = argc > 1 ? atof(argv[1]) : 1.0;
  printf("%-46s %10s %10s %10s   %s\n", "pattern", "bytes", "ns/byte", "peak B/B", "time and memory ratios, 4x size");
  bool all_linear = true;
  for (u64 i = 0; i < kPathologicalPatternCount; ++i) {
    const PathologicalPattern &pattern = kPathologicalPatterns[i];
    std::vector<Measure> runs;
    for (u64 step = 0; step < 3; ++step) {
      // The tests' sizes are about 32 KB; 256 times that is about 8 MB.
      std::string text = pattern.make((u64)(pattern.count * 256 * scale) << step);
      runs.push_back(measure(text));
    }
    for (const Measure &m : runs) {
      printf("%-46s %10llu %10.2f %10.1f\n", pattern.name, (unsigned long long)m.bytes, m.seconds * 1e9 / m.bytes,
             m.peak_bytes / m.bytes);
    }
    double time_ratio = (runs[2].seconds / runs[2].bytes) / (runs[0].seconds / runs[0].bytes);
    double memory_ratio = (runs[2].peak_bytes / runs[2].bytes) / (runs[0].peak_bytes / runs[0].bytes);
    bool linear = time_ratio < 2.0 && memory_ratio < 2.0;
    all_linear &= linear;
    printf("%-46s %43s   time %.2f, memory %.2f %s\n\n", "", "", time_ratio, memory_ratio,
           linear ? "linear" : "NOT LINEAR");
  }
  printf("%s\n", all_linear ? "all patterns linear" : "some patterns are not linear");
  return 0;
}
