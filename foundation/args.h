// Named command-line options: the argument vector is cut into pieces, the
// pieces into options and values, kept in a 64-bucket table. The first entry
// given for a name wins.
#pragma once

#include "foundation/strings.h"

#define ARG_TABLE_BUCKETS 64

struct ArgEntry {
  ArgEntry *next;
  String key;
  StringList value_pieces;
  String value;  // pieces joined with ","
};

struct ArgBucket {
  ArgEntry *first;
  ArgEntry *last;
};

struct ArgTable {
  u64 bucket_count;
  ArgBucket *buckets;
  String program;  // the first argument: how the program was called
};

// Step 1: every argument after the program name, cut at spaces and quotes.
StringList argument_pieces(Arena *arena, int count, char **vector);
// Steps 2 and 3: pieces to options, values joined.
ArgTable arg_table_build(Arena *arena, const StringList *pieces);
// Steps 1 to 3 together.
ArgTable read_arguments(Arena *arena, int count, char **vector);

String arg_value(const ArgTable *table, String name);
// Whether the option was given at all, with or without a value.
bool arg_present(const ArgTable *table, String name);
bool arg_flag(const ArgTable *table, String name);
