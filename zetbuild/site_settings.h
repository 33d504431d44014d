// The site's settings file: site.toml at the root of a site holds the
// options the site is built with, one key per option of zetbuild's options
// table that may be given anywhere (flags are booleans, paths and texts
// strings, numbers integers, lists arrays of strings). A run whose command
// line names no root_p looks for the file in the current folder and then in
// each parent, as git finds its repository; the folder that holds the file
// is the site root. Options on the command line win over the file, key by
// key; a flag the file sets is turned off with NAME=0.
#pragma once

#include "foundation/args.h"
#include "foundation/diagnostics.h"

#define SITE_SETTINGS_NAME "site.toml"

// What a settings file gives: the options as names and values, in the
// order of the file, ready for the option table; and the mistakes found,
// located in the file's text.
struct SiteSettings {
  String path;    // absolute
  String root;    // the folder that holds the file, with a trailing slash
  String source;  // the file's text
  StringList names;
  StringList values;
  DiagnosticList diagnostics;
};

// Reads a settings file's text against a program's options. Paths become
// absolute paths taken from the file's folder; targ_p, "docs" unless given,
// must lie inside it.
SiteSettings read_site_settings(Arena *arena, String path, String source, const OptionRow *rows, u64 count);

// The settings file of the site around a folder: site.toml in it or in the
// nearest parent that has one; empty when there is none.
String find_site_settings(Arena *arena, String folder);

// Before a run: when the command line names no root_p (and makes no new
// site), finds the settings file around the current folder, names it on the
// first line and adds its options to the table after the command line's.
// Mistakes in the file are printed and the run must stop (false).
bool take_site_settings(Arena *arena, ArgTable *table, const OptionRow *rows, u64 count);
