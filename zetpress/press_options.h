// zetpress's command line: the table of its options, the options read into
// one record, and the usage text.
#pragma once

#include "foundation/args.h"

struct PressOptions {
  String target_path;
  String root_path;
  String server_root_path;
  String local_path;
  String dest_path;
  bool listen;
  bool url_checks;
  bool file_checks;
  bool print_todos;
  u32 diagnostic_style;  // DiagnosticStyle, from diagnostics=line
  String unknown_style;  // a diagnostics value that names no style
};

PressOptions read_press_options(const ArgTable *table);

// The usage text, for "--help", "-h" or "help" alone.
void print_press_usage(String program);
