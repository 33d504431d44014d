/*
 * Turns the argument vector into a hash table of named options. read_arguments cuts the arguments
 * into pieces, arg_table_build groups the pieces into entries and joins their values, and lookups
 * then scan a single bucket. Defaults are added after that, because they give way to names already
 * present. The usage text does not touch the table and is printed straight from the option rows.
 */
#include "foundation/args.h"

#include "foundation/format.h"

StringList argument_pieces(Arena *arena, int count, char **vector) {
  StringList pieces = {};
  for (int i = 1; i < count; ++i) {
    String argument = string_from_cstring(vector[i]);
    u64 start = 0;
    bool skipping = false;
    for (u64 p = 0; p <= argument.size; ++p) {
      bool at_end = p == argument.size;
      u8 c = at_end ? 0 : argument.data[p];
      if (skipping) {
        if (!at_end && char_is_space(c)) continue;
        skipping = false;
        start = p;
        // Trailing spaces end here without adding an empty piece: "a  b " gives a and b.
        if (at_end) break;
      }
      if (at_end || c == ' ' || c == '"') {
        list_push(arena, &pieces, String{argument.data + start, p - start});
        start = p + 1;
        if (c == ' ') skipping = true;
      }
    }
  }
  return pieces;
}

// Entries go to the tail of the bucket and arg_find scans from its head, which is what makes the
// first one given win. Repeats stay in the table and on the given list.
static ArgEntry *arg_table_add(Arena *arena, ArgTable *table, String key) {
  ArgEntry *entry = PUSH_STRUCT(arena, ArgEntry);
  entry->key = key;
  ArgBucket *bucket = &table->buckets[string_hash(key) % table->bucket_count];
  SLL_QUEUE_PUSH(bucket->first, bucket->last, entry);
  SLL_QUEUE_PUSH_N(table->first_given, table->last_given, entry, next_given);
  return entry;
}

static void append_value_parts(Arena *arena, ArgEntry *entry, String piece) {
  static const u8 comma = ',';
  StringList parts = string_split(arena, piece, &comma, 1, SplitKeepEmpty);
  list_concat(&entry->value_pieces, &parts);
}

static bool ends_with_comma(String s) { return s.size && s.data[s.size - 1] == ','; }

ArgTable arg_table_build(Arena *arena, const StringList *pieces) {
  ArgTable table = {};
  table.bucket_count = ARG_TABLE_BUCKETS;
  table.buckets = PUSH_ARRAY(arena, ArgBucket, ARG_TABLE_BUCKETS);
  ArgEntry *open = 0;
  for (StringNode *node = pieces->first; node; node = node->next) {
    String piece = trim(node->string);
    // An open entry takes the next piece as a value even if that piece begins with dashes, and
    // stays open while pieces end with a comma. So "mode:" followed by "x,y" gives mode the value
    // x,y.
    if (open) {
      append_value_parts(arena, open, piece);
      if (!ends_with_comma(piece)) open = 0;
      continue;
    }
    // The two-dash test comes first, or "--name" would lose one dash and be stored as "-name".
    if (string_starts_with(piece, S("--"))) {
      piece = string_skip(piece, 2);
    } else if (string_starts_with(piece, S("-"))) {
      piece = string_skip(piece, 1);
    }
    u64 colon = string_find(piece, S(":"), 0, 0);
    u64 equals = string_find(piece, S("="), 0, 0);
    // Whichever separator comes first ends the name: "url=a:b" is cut at 3, leaving a:b as the
    // value. A cut at or past the piece's size counts as no separator.
    u64 cut = MIN(colon, equals);
    String name = string_prefix(piece, cut);
    String value = cut < piece.size ? string_skip(piece, cut + 1) : String{};
    ArgEntry *entry = arg_table_add(arena, &table, name);
    if (value.size) list_push(arena, &entry->value_pieces, value);
    if (cut < piece.size && (value.size == 0 || ends_with_comma(value))) open = entry;
  }
  JoinParts comma = {{}, S(","), {}};
  // Joining waits until the pieces are all read, because a later piece can still extend an open
  // entry. A lone piece is used as it is.
  for (u64 b = 0; b < table.bucket_count; ++b) {
    for (ArgEntry *entry = table.buckets[b].first; entry; entry = entry->next) {
      if (entry->value_pieces.count == 1) {
        entry->value = entry->value_pieces.first->string;
      } else if (entry->value_pieces.count > 1) {
        entry->value = string_join(arena, &entry->value_pieces, &comma);
      }
    }
  }
  return table;
}

// The table must come from arg_table_build, as the bucket index needs its buckets and
// bucket_count. The value is set directly because the joining pass has already run.
void arg_table_add_default(Arena *arena, ArgTable *table, String name, String value) {
  if (arg_present(table, name)) return;
  ArgEntry *entry = PUSH_STRUCT(arena, ArgEntry);
  entry->key = name;
  entry->value = value;
  if (value.size) list_push(arena, &entry->value_pieces, value);
  ArgBucket *bucket = &table->buckets[string_hash(name) % table->bucket_count];
  SLL_QUEUE_PUSH(bucket->first, bucket->last, entry);
}

ArgTable read_arguments(Arena *arena, int count, char **vector) {
  StringList pieces = argument_pieces(arena, count, vector);
  ArgTable table = arg_table_build(arena, &pieces);
  if (count > 0 && vector[0]) table.program = string_from_cstring(vector[0]);
  return table;
}

static const ArgEntry *arg_find(const ArgTable *table, String name) {
  if (!table->buckets) return 0;
  for (ArgEntry *entry = table->buckets[string_hash(name) % table->bucket_count].first; entry; entry = entry->next) {
    if (string_equal(entry->key, name)) return entry;
  }
  return 0;
}

// Gives an empty string both for a missing option and for one without a value; arg_present tells
// them apart.
String arg_value(const ArgTable *table, String name) {
  const ArgEntry *entry = arg_find(table, name);
  return entry ? entry->value : String{};
}

bool arg_present(const ArgTable *table, String name) { return arg_find(table, name) != 0; }

// A bare name counts as on. With a value, 1 or true in any letter case does too, while other text,
// even yes, reads as off.
bool arg_flag(const ArgTable *table, String name) {
  const ArgEntry *entry = arg_find(table, name);
  if (!entry) return false;
  if (entry->value.size == 0) return true;
  return string_match(entry->value, S("true"), MatchCaseInsensitive) || string_equal(entry->value, S("1"));
}

bool args_ask_for_usage(int count, char **vector) {
  if (count != 2 || !vector[1]) return false;
  String argument = string_from_cstring(vector[1]);
  return string_equal(argument, S("--help")) || string_equal(argument, S("-h")) || string_equal(argument, S("help"));
}

const OptionRow *option_row_find(const OptionRow *rows, u64 count, String name) {
  for (u64 i = 0; i < count; ++i) {
    if (string_equal(string_from_literal(rows[i].name), name)) return &rows[i];
  }
  return 0;
}

// The width of "name" (a flag) or "name=VALUE".
static u64 option_form_width(const OptionRow *row) { return row->name.size + (row->value.size ? 1 + row->value.size : 0); }

// Needs no memory: the usage text is printed before the program starts up.
void print_usage(String program, String synopsis, const OptionRow *rows, u64 count, const StringLiteral *examples,
                 u64 example_count) {
  u64 width = 0;
  for (u64 i = 0; i < count; ++i) width = MAX(width, option_form_width(&rows[i]));
  console_print("usage: %.*s %.*s\n\noptions:\n", (int)program.size, (const char *)program.data, (int)synopsis.size,
                (const char *)synopsis.data);
  for (u64 i = 0; i < count; ++i) {
    const OptionRow *row = &rows[i];
    // Lines up the meanings in one column: if the widest form is "out=DIR" at 7, it gets 2 spaces
    // and a flag of width 1 gets 8.
    int padding = (int)(width - option_form_width(row)) + 2;
    if (row->value.size) {
      console_print("  %s=%s%*s%s\n", row->name.text, row->value.text, padding, "", row->meaning.text);
    } else {
      console_print("  %s%*s%s\n", row->name.text, padding, "", row->meaning.text);
    }
  }
  console_print("\nA flag is written name, -name or --name; a value name=value or name:value.\n\nexamples:\n");
  for (u64 i = 0; i < example_count; ++i) {
    console_print("  %.*s %s\n", (int)program.size, (const char *)program.data, examples[i].text);
  }
}
