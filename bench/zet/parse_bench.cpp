// Parse benchmark: lex + parse of a generated ~10 MB ZET corpus, against
// md4c and cmark parsing the same content written as Markdown, all measured
// in this run. Prints throughput (by processor time of the thread, best of
// several runs) and the ratios to the peers; the floor is 100 MB/s and at
// least md4c's speed.
//
//   zet_parse_bench [megabytes] [repetitions] [zet]   ("zet": ZET only, for profiling)
#include <md4c.h>
#include <cmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <time.h>

#include <functional>

#include "corpus.h"
#include "foundation/arena.h"
#include "platform/memory.h"
#include "zet/parser.h"

namespace {

// The processor time of this thread, so that other load on a shared machine
// does not count against any of the parsers.
double thread_seconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

// Best of several runs, in seconds of processor time.
double best_time(int repetitions, const std::function<void()> &run) {
  double best = 1e30;
  for (int i = 0; i < repetitions; ++i) {
    double start = thread_seconds();
    run();
    double seconds = thread_seconds() - start;
    if (seconds < best) best = seconds;
  }
  return best;
}

int md_block(MD_BLOCKTYPE, void *, void *) { return 0; }
int md_span(MD_SPANTYPE, void *, void *) { return 0; }
int md_text(MD_TEXTTYPE, const MD_CHAR *, MD_SIZE, void *) { return 0; }

double megabytes_per_second(u64 bytes, double seconds) { return (double)bytes / 1e6 / seconds; }

}  // namespace

int main(int argc, char **argv) {
  ThreadContext *context = context_create();
  context->is_main = 1;
  context_install(context);
  g_system_info.page_size = memory_page_size();
  u64 megabytes = argc > 1 ? strtoull(argv[1], 0, 10) : 10;
  int repetitions = argc > 2 ? atoi(argv[2]) : 7;
  bool zet_only = argc > 3;

  Corpus corpus = generate_corpus(megabytes * 1000 * 1000, 1);
  Arena *arena = arena_create_sized(GB(64), MB(64));
  String source = {(u8 *)corpus.zet.data(), corpus.zet.size()};

  // One parse first: the corpus must be valid ZET, and the arena warm.
  u64 tokens = 0, nodes = 0, diagnostics = 0, used = 0;
  {
    ArenaMark mark = mark_begin(arena);
    TokenArray lexed = lex_document(arena, source);
    ParseResult result = parse_document(arena, source, lexed, nullptr);
    tokens = lexed.count;
    diagnostics = result.diagnostics.count;
    for (DocNode *n = result.root; !node_is_nil(n); n = node_preorder_next(n, result.root).next) nodes += 1;
    used = arena_pos(arena) - mark.position;
    mark_end(mark);
  }

  double lex_seconds = best_time(repetitions, [&] {
    ArenaMark mark = mark_begin(arena);
    lex_document(arena, source);
    mark_end(mark);
  });
  double zet_seconds = best_time(repetitions, [&] {
    ArenaMark mark = mark_begin(arena);
    TokenArray lexed = lex_document(arena, source);
    parse_document(arena, source, lexed, nullptr);
    mark_end(mark);
  });

  if (zet_only) {
    printf("ZET lex + parse %.1f MB/s, lex only %.1f MB/s\n", megabytes_per_second(corpus.zet.size(), zet_seconds),
           megabytes_per_second(corpus.zet.size(), lex_seconds));
    return 0;
  }
  MD_PARSER parser = {};
  parser.flags = MD_DIALECT_GITHUB;
  parser.enter_block = md_block;
  parser.leave_block = md_block;
  parser.enter_span = md_span;
  parser.leave_span = md_span;
  parser.text = md_text;
  double md4c_seconds = best_time(repetitions, [&] {
    md_parse(corpus.markdown.data(), (MD_SIZE)corpus.markdown.size(), &parser, nullptr);
  });
  double cmark_seconds = best_time(repetitions, [&] {
    cmark_node *document = cmark_parse_document(corpus.markdown.data(), corpus.markdown.size(), CMARK_OPT_DEFAULT);
    cmark_node_free(document);
  });

  double zet_rate = megabytes_per_second(corpus.zet.size(), zet_seconds);
  double md4c_rate = megabytes_per_second(corpus.markdown.size(), md4c_seconds);
  double cmark_rate = megabytes_per_second(corpus.markdown.size(), cmark_seconds);
  printf("corpus: ZET %.2f MB (%llu tokens, %llu nodes, %llu diagnostics, %.1f bytes of arena per input byte), "
         "Markdown %.2f MB\n",
         corpus.zet.size() / 1e6, (unsigned long long)tokens, (unsigned long long)nodes,
         (unsigned long long)diagnostics, (double)used / corpus.zet.size(), corpus.markdown.size() / 1e6);
  printf("ZET lex only        %8.1f MB/s\n", megabytes_per_second(corpus.zet.size(), lex_seconds));
  printf("ZET lex + parse     %8.1f MB/s  %7.2f ms\n", zet_rate, zet_seconds * 1e3);
  printf("md4c (parse only)   %8.1f MB/s  %7.2f ms\n", md4c_rate, md4c_seconds * 1e3);
  printf("cmark (parse+tree)  %8.1f MB/s  %7.2f ms\n", cmark_rate, cmark_seconds * 1e3);
  printf("ratios: ZET/md4c %.2f, ZET/cmark %.2f (by throughput); floor 100 MB/s: %s; at least md4c: %s\n",
         zet_rate / md4c_rate, zet_rate / cmark_rate, zet_rate >= 100 ? "met" : "MISSED",
         zet_rate >= md4c_rate ? "met" : "MISSED");
  return 0;
}
