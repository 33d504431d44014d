// Pathological inputs: each pattern is parsed at three sizes, doubling, and
// the time per input byte and the peak memory per input byte are printed
// with the ratio from the smallest to the largest size. A linear parser keeps
// both ratios near 1; a quadratic one doubles the time ratio with each step.
// Every case runs in a child process so that its peak memory is its own.
//
//   zet_adversarial_bench [scale]   (scale 1 gives the sizes named below)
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
#include "zet/parser.h"

namespace {

std::string repeat(const std::string &piece, u64 count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (u64 i = 0; i < count; ++i) out += piece;
  return out;
}

std::string nested_quote_line(u64 n) { return repeat("> ", n) + "text\n"; }

std::string indented_quotes(u64 n) {
  std::string out;
  for (u64 i = 0; i < n; ++i) out += std::string(2 * (i % 128), ' ') + "> quoted line\n";
  return out;
}

std::string open_brackets(u64 n) { return repeat("[", n); }
std::string footnote_openers(u64 n) { return repeat("[*1 ", n); }
std::string anchor_openers(u64 n) { return "x" + repeat("[#1 ", n); }

std::string single_line_words(u64 bytes) { return repeat("word ", bytes / 5) + "\n"; }

std::string single_line_mixed(u64 bytes) {
  const std::string piece = "w _s_ `c<d` [x] \"https://a.b/c\"(d) \"/p.png\" __e__ 1. i 2. j. a\\|b ~{t}~ ";
  return repeat(piece, bytes / piece.size()) + "\n";
}

std::string header_with_parts(u64 bytes) {
  return "``\n" + repeat("k ``a|b|c:d``", bytes / 13) + "\n``\n";
}

std::string single_line_table_row(u64 bytes) {
  return "|---|\n" + repeat("| c ", bytes / 4) + "|\n";
}

std::string numbered_items(u64 n) {
  std::string out;
  for (u64 i = 0; i < n; ++i) out += std::to_string(i + 1) + ". item\n";
  return out;
}

std::string nested_items(u64 n) {
  std::string out;
  for (u64 i = 0; i < n; ++i) out += std::string(2 * (i % 64), ' ') + "1. item\n";
  return out;
}

std::string inline_items(u64 n) {
  std::string out = "Steps";
  for (u64 i = 0; i < n; ++i) out += " " + std::to_string(i % 100 + 1) + ". step";
  return out + "\n";
}

std::string block_outline(u64 n) {
  return "``\n" + repeat("    heading\n      paragraph\n", n) + "``\n";
}

std::string many_rows(u64 n) {
  return "|-----------|\n| a   | b   |\n" + repeat("|-----------|\n| x   | y   |\n", n) + "|-----------|\n";
}

// Groups stand at every other pipe of the opening line; a row that ends at
// the last group's pipe passes every group's border in turn.
std::string many_column_groups(u64 n) {
  std::string opening = "|" + repeat("---|---|", n) + "\n";
  std::string row = "|" + repeat("   |   |", n);
  row.resize(row.size() - 4);
  return opening + row + "\n" + row + "\n" + opening;
}

struct Pattern {
  const char *name;
  std::string (*make)(u64);
  u64 base;  // the smallest size; doubled twice
};

const Pattern kPatterns[] = {
    {"10,000 nested quote markers on one line", nested_quote_line, 10000},
    {"quotes indented deeper line by line", indented_quotes, 10000},
    {"100,000 open brackets", open_brackets, 100000},
    {"[*1 footnote openers without a close", footnote_openers, 100000},
    {"[#1 reference openers without a close", anchor_openers, 100000},
    {"a 50 MB single line of words", single_line_words, 12500000},
    {"a 50 MB single line of mixed markup", single_line_mixed, 12500000},
    {"a header line of inline blocks with pipes", header_with_parts, 2500000},
    {"a table row of many cells on one line", single_line_table_row, 2500000},
    {"1,000,000 numbered list items", numbered_items, 250000},
    {"list items nested and unnested", nested_items, 250000},
    {"an inline list of many items", inline_items, 250000},
    {"headings and paragraphs in one context block", block_outline, 25000},
    {"table rows", many_rows, 100000},
    {"a table of many column groups", many_column_groups, 25000},
};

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
  for (const Pattern &pattern : kPatterns) {
    std::vector<Measure> runs;
    for (u64 step = 0; step < 3; ++step) {
      std::string text = pattern.make((u64)(pattern.base * scale) << step);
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
