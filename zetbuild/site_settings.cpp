#include "zetbuild/site_settings.h"

#include <string_view>

#include "foundation/format.h"
#include "foundation/nearest_name.h"
#include "platform/files.h"

// The parser is used header-only and without exceptions: a parse returns a
// result that holds either the table or the error.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

// ============================================================================
// Positions
// ============================================================================

// The byte offset of a line and column as the TOML parser counts them (from
// 1; columns in characters, not bytes).
static u64 offset_of(String source, toml::source_position position) {
  u64 at = 0;
  for (u64 line = 1; line < position.line && at < source.size; ++at) line += source.data[at] == '\n';
  for (u64 column = 1; column < position.column && at < source.size && source.data[at] != '\n'; ++column) {
    at += 1;
    while (at < source.size && (source.data[at] & 0xC0) == 0x80) at += 1;
  }
  return at;
}

struct SettingsReader {
  Arena *arena;
  SiteSettings *file;
  const OptionRow *rows;
  u64 count;
};

static void report(SettingsReader *reader, toml::source_position at, String message) {
  u64 offset = offset_of(reader->file->source, at);
  diag_add(reader->arena, &reader->file->diagnostics, 0, offset, DiagnosticError, message);
}

static String string_of(Arena *arena, std::string_view text) {
  return string_copy(arena, String{(u8 *)text.data(), text.size()});
}

// ============================================================================
// Keys
// ============================================================================

static const OptionRow *row_of(const SettingsReader *reader, String name) {
  return option_row_find(reader->rows, reader->count, name);
}

// Every key a file may hold, for the nearest name of a misspelt one.
static String nearest_key(SettingsReader *reader, String name) {
  String *names = PUSH_ARRAY(reader->arena, String, reader->count);
  u64 known = 0;
  for (u64 i = 0; i < reader->count; ++i) {
    if (reader->rows[i].place == OptionAnywhere) names[known++] = string_from_literal(reader->rows[i].name);
  }
  return nearest_name(name, names, known, MatchCaseInsensitive);
}

static String unknown_key_message(SettingsReader *reader, String name) {
  const OptionRow *row = row_of(reader, name);
  if (row && string_equal(name, S("root_p"))) {
    return S("root_p is not a key: the site root is the folder that holds " SITE_SETTINGS_NAME ".");
  }
  if (row) return string_format(reader->arena, "%S is given on the command line, not in " SITE_SETTINGS_NAME ".", name);
  String nearest = nearest_key(reader, name);
  if (nearest.size) return string_format(reader->arena, "Unknown key \"%S\", did you mean %S?", name, nearest);
  return string_format(reader->arena, "Unknown key \"%S\".", name);
}

// ============================================================================
// Values
// ============================================================================

static const char *kind_wanted(OptionKind kind) {
  switch (kind) {
    case OptionFlag: return "true or false";
    case OptionNumber: return "a whole number";
    case OptionList: return "an array of strings";
    default: return "a string";
  }
}

static String wrong_type_message(SettingsReader *reader, String name, OptionKind kind) {
  return string_format(reader->arena, "%S must be %s.", name, kind_wanted(kind));
}

// The folder itself or a path under it (folder ends in a slash).
static bool path_lies_inside(String path, String folder) {
  return string_starts_with(path, folder) || string_equal(path, string_prefix(folder, folder.size - 1));
}

// A path of the file, from the file's folder unless it is absolute; dots
// resolved, so that the inside check sees where the path really leads.
static String path_from_file(Arena *arena, String root, String path) { return path_from_folder(arena, root, path); }

// The value of one key as the option table takes it; empty with a
// diagnostic when the type is not the option's.
static bool value_text(SettingsReader *reader, String name, const OptionRow *row, const toml::node &node, String *value) {
  Arena *arena = reader->arena;
  switch (row->kind) {
    case OptionFlag:
      if (!node.is_boolean()) break;
      *value = node.as_boolean()->get() ? S("1") : S("0");
      return true;
    case OptionNumber:
      if (!node.is_integer() || node.as_integer()->get() < 0) break;
      *value = string_with_number(arena, String{}, String{}, (u64)node.as_integer()->get());
      return true;
    case OptionList: {
      if (!node.is_array()) break;
      StringList items = {};
      bool strings = true;
      for (const toml::node &item : *node.as_array()) {
        if (!item.is_string()) strings = false;
        if (item.is_string()) list_push(arena, &items, string_of(arena, item.as_string()->get()));
      }
      if (!strings) break;
      JoinParts commas = {{}, S(","), {}};
      *value = string_join(arena, &items, &commas);
      return true;
    }
    case OptionPath:
      if (!node.is_string()) break;
      *value = path_from_file(arena, reader->file->root, string_of(arena, node.as_string()->get()));
      return true;
    case OptionText:
      if (!node.is_string()) break;
      *value = string_of(arena, node.as_string()->get());
      return true;
  }
  report(reader, node.source().begin, wrong_type_message(reader, name, row->kind));
  return false;
}

static void add_option(SettingsReader *reader, String name, String value) {
  list_push(reader->arena, &reader->file->names, name);
  list_push(reader->arena, &reader->file->values, value);
}

// The documents are the site's docs/ folder unless the file says otherwise,
// and never outside the site.
static void settle_target(SettingsReader *reader, const toml::table &table) {
  String target = path_from_file(reader->arena, reader->file->root, S("docs"));
  if (const toml::node *node = table.get("targ_p")) {
    String given = {};
    if (!value_text(reader, S("targ_p"), row_of(reader, S("targ_p")), *node, &given)) return;
    if (!path_lies_inside(given, reader->file->root)) {
      String written = string_of(reader->arena, node->as_string()->get());
      report(reader, node->source().begin,
             string_format(reader->arena, "targ_p \"%S\" lies outside the site folder %S.", written, reader->file->root));
      return;
    }
    target = given;
  }
  add_option(reader, S("targ_p"), target);
}

// The parser hands the keys out sorted by name; the mistakes are listed in
// the order of the file.
static void sort_by_offset(DiagnosticList *list) {
  DiagnosticList sorted = {};
  for (Diagnostic *d = list->first; d;) {
    Diagnostic *next = d->next;
    d->next = 0;
    DiagnosticList one = {d, d, 1, d->level};
    diag_merge_by_offset(&sorted, &one);
    d = next;
  }
  *list = sorted;
}

SiteSettings read_site_settings(Arena *arena, String path, String source, const OptionRow *rows, u64 count) {
  SiteSettings file = {};
  file.path = path;
  file.root = ensure_slash(arena, string_copy(arena, parent_folder(path)));
  file.source = source;
  SettingsReader reader = {arena, &file, rows, count};
  std::string_view text{(const char *)source.data, source.size};
  toml::parse_result parsed = toml::parse(text, std::string_view{(const char *)path.data, path.size});
  if (!parsed) {
    const toml::parse_error &error = parsed.error();
    report(&reader, error.source().begin, string_format(arena, "Not valid TOML: %S", string_of(arena, error.description())));
    return file;
  }
  const toml::table &table = parsed.table();
  settle_target(&reader, table);
  for (auto &&[key, node] : table) {
    String name = string_of(arena, key.str());
    const OptionRow *row = row_of(&reader, name);
    if (!row || row->place != OptionAnywhere) {
      report(&reader, key.source().begin, unknown_key_message(&reader, name));
      continue;
    }
    if (string_equal(name, S("targ_p"))) continue;
    String value = {};
    if (value_text(&reader, name, row, node, &value)) add_option(&reader, name, value);
  }
  sort_by_offset(&file.diagnostics);
  return file;
}

// ============================================================================
// The file around the current folder
// ============================================================================

String find_site_settings(Arena *arena, String folder) {
  String at = folder;
  while (at.size) {
    String candidate = string_concat(arena, ensure_slash(arena, at), S(SITE_SETTINGS_NAME));
    if (file_exists(candidate)) return candidate;
    String parent = parent_folder(at);
    if (parent.size >= at.size) break;
    at = parent;
  }
  return String{};
}

// The mistakes of the file are printed in the style the command line asks
// for, else in the one the file itself sets.
static u32 settings_diagnostic_style(const ArgTable *table, const SiteSettings *file) {
  String given = arg_value(table, S("diagnostics"));
  if (!arg_present(table, S("diagnostics"))) {
    StringNode *value = file->values.first;
    for (StringNode *name = file->names.first; name; name = name->next, value = value->next) {
      if (string_equal(name->string, S("diagnostics"))) given = value->string;
    }
  }
  u32 style = DiagnosticThreeLines;
  diagnostic_style_from_text(given, &style);
  return style;
}

bool take_site_settings(Arena *arena, ArgTable *table, const OptionRow *rows, u64 count) {
  if (arg_present(table, S("root_p")) || arg_present(table, S("new_site"))) return true;
  String path = find_site_settings(arena, current_folder(arena));
  if (path.size == 0) return true;
  String source = file_read_all(arena, path);
  console_print("  site file: %.*s\n", (int)path.size, (const char *)path.data);
  SiteSettings file = read_site_settings(arena, path, source, rows, count);
  if (file.diagnostics.count) {
    diag_print(settings_diagnostic_style(table, &file), path, source, &file.diagnostics);
    console_print("  aborted");
    return false;
  }
  arg_table_add_default(arena, table, S("root_p"), file.root);
  StringNode *value = file.values.first;
  for (StringNode *name = file.names.first; name; name = name->next, value = value->next) {
    arg_table_add_default(arena, table, name->string, value->string);
  }
  return true;
}
