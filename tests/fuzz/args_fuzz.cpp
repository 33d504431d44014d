// Command lines. The input cut at zero bytes is an argument vector as the
// shell hands it over (read_arguments cuts it into pieces); cut at line
// feeds it is a list of pieces for arg_table_build alone. Every option both
// programs read is looked up, and every stored option must be found again
// with the value of the first entry given for its name.
#include <string.h>

#include "foundation/args.h"
#include "tests/fuzz/fuzz_support.h"

static Arena *g_arena;

static constexpr StringLiteral kOptionNames[] = {
    "targ_p",      "root_p",      "deploy",    "js",         "dev_js",           "file_p_check",
    "check_urls",  "wait_urls",   "target_path", "root_path", "server_root_path", "local_path",
    "dest_path",   "listen",      "check_file_paths", "print_todos", "",
};

static void check_table(const ArgTable *table) {
  FUZZ_REQUIRE(table->bucket_count == ARG_TABLE_BUCKETS && table->buckets);
  for (u64 b = 0; b < table->bucket_count; ++b) {
    for (ArgEntry *entry = table->buckets[b].first; entry; entry = entry->next) {
      FUZZ_REQUIRE(string_hash(entry->key) % table->bucket_count == b);
      FUZZ_REQUIRE(entry->value.size == 0 || entry->value.data);
      // The first entry of a name in its bucket is the one looked up.
      ArgEntry *first = table->buckets[b].first;
      while (!string_equal(first->key, entry->key)) first = first->next;
      FUZZ_REQUIRE(string_equal(arg_value(table, entry->key), first->value));
    }
  }
  for (StringLiteral name : kOptionNames) {
    String value = arg_value(table, string_from_literal(name));
    FUZZ_REQUIRE(value.size == 0 || value.data);
    arg_flag(table, string_from_literal(name));
  }
}

// Zero-terminated arguments after a program name, as main receives them.
static ArgTable table_from_vector(String input) {
  u64 count = 2;
  for (u64 i = 0; i < input.size; ++i) count += input.data[i] == 0;
  char **vector = PUSH_ARRAY(g_arena, char *, count + 1);
  char *copy = (char *)PUSH_ARRAY(g_arena, u8, input.size + 1);
  if (input.size) memcpy(copy, input.data, input.size);
  int argc = 0;
  vector[argc++] = (char *)"zetbuild";
  vector[argc++] = copy;
  for (u64 i = 0; i < input.size; ++i) {
    if (copy[i] == 0) vector[argc++] = copy + i + 1;
  }
  return read_arguments(g_arena, argc, vector);
}

// Pieces cut at line feeds, each viewing into the input.
static ArgTable table_from_pieces(String input) {
  StringList pieces = {};
  u64 start = 0;
  for (u64 i = 0; i <= input.size; ++i) {
    if (i == input.size || input.data[i] == '\n') {
      list_push(g_arena, &pieces, String{input.data + start, i - start});
      start = i + 1;
    }
  }
  return arg_table_build(g_arena, &pieces);
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  g_arena = fuzz_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ArenaMark mark = mark_begin(g_arena);
  String input = fuzz_input(data, size);
  ArgTable from_vector = table_from_vector(input);
  check_table(&from_vector);
  ArgTable from_pieces = table_from_pieces(input);
  check_table(&from_pieces);
  mark_end(mark);
  return 0;
}
