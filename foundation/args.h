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

// Adds an option as if given after every other one, when no entry has its
// name yet: the command line wins over a settings file. It is not among the
// given entries (those a misspelt-option check looks at).
void arg_table_add_default(Arena *arena, ArgTable *table, String name, String value);

// What an option's value is: how a settings file writes it, and what a
// shell completes after the option.
enum OptionKind : u8 {
  OptionFlag,    // no value: named is on, name=0 is off
  OptionText,    // any text
  OptionPath,    // a file or a folder
  OptionNumber,  // decimal digits
  OptionList,    // values separated by commas
};

// Where an option may be given.
enum OptionPlace : u8 {
  OptionAnywhere,     // on the command line and in a site's settings file
  OptionCommandLine,  // on the command line only: an action, or what the file itself settles
};

// One option of a program, for its usage text, for telling a misspelt
// option from a known one and for reading a settings file: the name, what
// its value is (empty for a flag), what it does in a few words, the kind of
// value and where it may be given.
struct OptionRow {
  StringLiteral name;
  StringLiteral value;
  StringLiteral meaning;
  OptionKind kind;
  OptionPlace place;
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
