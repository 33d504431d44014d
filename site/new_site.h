// A new site, complete from the first build: the site kit under html/, the
// head and menu templates, the author stylesheet, a known-searches file with
// one rule, and three documents under docs/ (a home page published to
// html/index.html, a note that shows the main constructs, and a draft). The
// files other than the kit are those of site/starter/, carried in the program
// like the kit.
//
// A site is made only in a folder that is missing or empty: nothing is ever
// overwritten, and a refused folder is left as it was.
#pragma once

#include "site/kit.h"

enum NewSiteStatus : u32 {
  NewSiteMade,
  NewSiteNoPath,      // no folder was given
  NewSiteNotEmpty,    // the folder holds something; nothing was written
  NewSiteNotAFolder,  // the path, or a path on the way to it, is a file; nothing was written
  NewSiteNotWritten,  // a file could not be written; the files written before it stay
};

struct NewSiteResult {
  NewSiteStatus status;
  String folder;       // the site root, absolute, without a trailing slash
  String blocker;      // what stopped it: the folder that is not empty, the file in the way, the file not written
  u64 files_written;
};

// Makes the site in the folder at path (relative paths are taken from the
// current folder); the folder and the folders above it are made when missing.
NewSiteResult new_site(Arena *arena, String path);

// The lines to print for a result, each ending in a line feed. A made site
// gets the commands that build it (for the disk, for a web server) and
// preview it (serve), each with highlight, so that its code is coloured;
// program is how the program was called
// (its first argument). Every other status gets one line naming the path.
StringList new_site_lines(Arena *arena, const NewSiteResult &result, String program);

// The process exit status for a result: 0 for a made site, 1 otherwise.
inline int new_site_exit_status(const NewSiteResult &result) { return result.status == NewSiteMade ? 0 : 1; }

// The files a new site gets besides the kit, paths relative to the site root.
EmbeddedFiles starter_files(void);
