/*
 * Declares the command line options and turns the parsed arguments into one PressOptions record.
 * The option table and the example lines feed only the usage text, while read_press_options asks
 * for each value by its own key string. A new or renamed option therefore has to be changed in
 * both places, or the usage text and the reading drift apart.
 */
#include "zetpress/press_options.h"

#include "foundation/diagnostics.h"

// Every option zetpress reads, in the order the usage text lists them.
constexpr OptionRow k_press_options[] = {
    {"target_path", "PATH", "the file, or the folder whose whole tree is read (required)", OptionPath, OptionCommandLine},
    {"root_path", "PATH", "the site root", OptionPath, OptionCommandLine},
    {"server_root_path", "PATH", "used instead of root_path when given", OptionPath, OptionCommandLine},
    {"local_path", "PATH", "the folder of the known-searches file kn_searchs.txt", OptionPath, OptionCommandLine},
    {"dest_path", "PATH", "kept, but nothing uses it", OptionPath, OptionCommandLine},
    {"check_urls", "", "check the remote links of the HTML pages", OptionFlag, OptionCommandLine},
    {"check_file_paths", "", "in documents, show local links to missing files as broken", OptionFlag, OptionCommandLine},
    {"listen", "", "keep waiting for link checks until the last page is written", OptionFlag, OptionCommandLine},
    {"print_todos", "", "kept, but nothing uses it", OptionFlag, OptionCommandLine},
    {"diagnostics", "line", "one line per problem, path:line:column: error: message (as editors read them)", OptionText, OptionCommandLine},
};

constexpr StringLiteral k_press_examples[] = {
    "target_path=pages root_path=site",
    "target_path=pages root_path=site local_path=site check_urls listen",
};

// Both counts come from ARRAY_COUNT, so a row added to either array shows up without further
// change here.
void print_press_usage(String program) {
  print_usage(program, S("target_path=PATH root_path=PATH [option ...]"), k_press_options,
              ARRAY_COUNT(k_press_options), k_press_examples, ARRAY_COUNT(k_press_examples));
}

// The record starts zeroed, so unknown_style stays empty when the style text is recognised. Text
// that names no style is kept as it was typed, for press_run to print before it carries on; an
// empty value has size 0 and so causes no message.
PressOptions read_press_options(const ArgTable *table) {
  PressOptions options = {};
  options.target_path = arg_value(table, S("target_path"));
  options.root_path = arg_value(table, S("root_path"));
  options.server_root_path = arg_value(table, S("server_root_path"));
  options.local_path = arg_value(table, S("local_path"));
  options.dest_path = arg_value(table, S("dest_path"));
  options.listen = arg_flag(table, S("listen"));
  options.url_checks = arg_flag(table, S("check_urls"));
  options.file_checks = arg_flag(table, S("check_file_paths"));
  options.print_todos = arg_flag(table, S("print_todos"));
  String style = arg_value(table, S("diagnostics"));
  if (!diagnostic_style_from_text(style, &options.diagnostic_style)) options.unknown_style = style;
  return options;
}
