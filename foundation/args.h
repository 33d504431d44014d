// Named command-line options: the argument vector is cut into pieces, the
// pieces into options and values, kept in a 64-bucket table. The first entry
// given for a name wins.
#pragma once

#include "foundation/strings.h"

#define ARG_TABLE_BUCKETS 64

struct ArgEntry {
  ArgEntry *next;        // in its bucket
  ArgEntry *next_given;  // in the order the options were given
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
  ArgEntry *first_given;  // every entry, in the order given
  ArgEntry *last_given;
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

// One option of a program, for its usage text and for telling a misspelt
// option from a known one: the name, what its value is (empty for a flag)
// and what it does, in a few words.
struct OptionRow {
  StringLiteral name;
  StringLiteral value;
  StringLiteral meaning;
};

// "--help", "-h" or "help" as the only argument.
bool args_ask_for_usage(int count, char **vector);
// The row of an option name, or null.
const OptionRow *option_row_find(const OptionRow *rows, u64 count, String name);
// The usage text of a program called as `program`: "usage: " with the
// program and the synopsis, one line per option, the option forms, and the
// examples (each given without the program's name).
void print_usage(String program, String synopsis, const OptionRow *rows, u64 count, const StringLiteral *examples,
                 u64 example_count);
