// Change notification for a set of files. A file is watched through its
// folder with inotify, so watching costs nothing while nothing changes, no
// matter how many files are watched. A folder that cannot be watched (missing,
// unreadable, or the kernel's watch limit reached) is polled instead: its
// files' last-write times are compared every cycle and the watch is retried
// now and then. When the kernel drops events (queue overflow) every watched
// file is reported once.
//
// A file's folder is the part of its path up to and including the last "/";
// changed paths are reported spelled exactly as they were added.
#pragma once

#include "foundation/strings.h"

struct FileWatch;

// A file to watch. The caller owns the record and the bytes of its path and
// keeps both unchanged for as long as the watch lives.
struct WatchRequest {
  WatchRequest *next;
  String path;
};

FileWatch *file_watch_create(void);
// Starts watching the file at the request's path (which need not exist yet):
// once this returns, a later change is reported. Safe from any thread; each
// path should be added once. Adding a file whose folder is watched already
// takes no lock; the watch files the request at its next wait.
void file_watch_add(FileWatch *watch, WatchRequest *request);
// Watches a folder (its spelling ends with "/"; empty for the current
// folder) without adding any of its files: every name that changes in it is
// then reported by file_watch_wait, as a changed path of the folder does.
void file_watch_add_folder(FileWatch *watch, String spelling);
// Waits up to timeout_ms for changes and returns the paths that changed, in
// the arena: those of added files, and any other name of a watched folder
// that the kernel reports (a folder's own events, such as its removal,
// report its added files only). A path may be listed more than once.
// Called by one thread.
StringList file_watch_wait(FileWatch *watch, Arena *arena, u64 timeout_ms);
// Number of folders currently polled rather than watched (tests).
u64 file_watch_polled_folders(FileWatch *watch);
