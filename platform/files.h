// Files and folders: the thin layer between the system and the kernel's file
// calls. Paths are UTF-8 Strings; each call copies its path into scratch
// memory to terminate it. Results that outlive a call go into the arena the
// caller passes. Nothing here prints: failures give the invalid handle, an
// empty String, zero or false, and the caller decides.
#pragma once

#include "foundation/strings.h"

// An open file. The invalid handle holds -1.
struct FileHandle {
  s64 fd;
};

enum FileOpenFlags : u32 {
  FileOpenRead = 1,
  FileOpenWrite = 2,
  FileOpenCreate = 8,  // an existing file is replaced; without it the file must exist
  FileOpenShareRead = 16,
};

// Last-write time: nanoseconds since 1970-01-01 UTC. Only equality and change
// matter to the callers.
struct FileProperties {
  b32 is_folder;
  u64 size;
  u64 last_write_time;
};

// Why a read or write failed: the system's number for the error (errno:
// ENOSPC, EROFS, EACCES...), 0 when nothing failed.
typedef s32 FileError;

struct FolderEntry {
  String name;
  FileProperties properties;
};

// The entries of one folder, read and sorted when the listing is opened.
struct FolderListing {
  FolderEntry *entries;
  u64 count;
  u64 next;
  Arena *arena;  // holds the names
  FileError error;  // why the folder could not be opened (then no entry)
};

// A path that could not be read, and why.
struct PathFailure {
  PathFailure *next;
  String path;
  FileError error;
};

struct PathFailureList {
  PathFailure *first;
  PathFailure *last;
  u64 count;
};

enum WriteFileFlags : u32 {
  WriteFileCreateWithFolders = 2,  // create the file, making missing folders first
  WriteFileMakeFolders = 4,
  WriteFileReplace = 8,  // replace the file whole, in one step (see file_write_all)
  // With WriteFileReplace: the path most likely names nothing yet, so the
  // file is made at once and only a path found taken is looked at. Either
  // way the result is the same; a wrong guess costs a few more system calls.
  WriteFileLikelyNew = 16,
};

// What a replacement did.
enum WriteOutcome : u32 {
  WriteOutcomeFailed,
  WriteOutcomeMade,       // the path named no file: made under the temporary name, renamed into place
  WriteOutcomeReplaced,   // another file was there: replaced by a rename
  WriteOutcomeUnchanged,  // the file already held the data
};

FileHandle file_open(u32 flags, String path);
// file_open that also gives the file's properties, read in the same step
// (zero when the open fails).
FileHandle file_open_with_properties(u32 flags, String path, FileProperties *properties);
void file_close(FileHandle handle);
bool file_valid(FileHandle handle);
FileProperties file_properties(FileHandle handle);
// Reads the bytes of range into a new buffer of range length; the String
// holds the bytes actually read. Nothing is allocated for an invalid handle.
String file_read(Arena *arena, FileHandle handle, IndexRange range);
// The same into a buffer of at least range length bytes; returns the bytes read.
u64 file_read_into(FileHandle handle, IndexRange range, u8 *buffer);
// Positional write of data at range.min; returns the bytes written.
u64 file_write(FileHandle handle, IndexRange range, String data);

String file_read_all(Arena *arena, String path);
// True when every byte was written; empty data writes nothing and gives false
// (with a create or replace flag the file is still there, empty). When a
// step fails, error (when given) gets the reason; 0 for empty data.
//
// With WriteFileReplace every reader sees the old file or the new one whole
// (or, for a new path, nothing yet), never a part of either, and a process
// killed at any moment leaves the old file or the new one (or none):
// - a file that already holds exactly the data is left untouched;
// - any other data is written to a temporary file in the path's folder (see
//   file_name_is_temporary), which then takes the path by a rename: an
//   existing file keeps its permissions, a new one gets those of any new
//   file; folders are made when WriteFileMakeFolders asks for them. A
//   failed write removes its temporary file.
// A symbolic link is followed: its target is what is replaced. A temporary
// file that a killed run left beside the path is removed or written over.
// Writers of one path in this process take turns.
bool file_write_all(String path, String data, u32 flags, FileError *error = 0);
// file_write_all with the data given as pieces, in order, written with
// gathered writes (no copy into one buffer).
bool file_write_pieces(String path, const String *pieces, u64 count, u32 flags, FileError *error = 0);
// file_write_pieces for a replacement (flags: WriteFileMakeFolders,
// WriteFileLikelyNew), telling what it did. Empty data is a success here.
WriteOutcome file_replace_pieces(String path, const String *pieces, u64 count, u32 flags, FileError *error = 0);
// The system's words for an error, as strerror gives them in English ("No
// space left on device"); empty for 0.
String file_error_text(FileError error);
// Whether a file name is that of a temporary file made by a replacement:
// "." before the replaced file's name and ".zet-tmp" after it (a name too
// long for that keeps its start and a hash of the rest). No page can have
// such a name (a page's name ends in "html").
bool file_name_is_temporary(String name);
bool file_exists(String path);
// Why a file that exists cannot be read: the error of opening it when
// something stands at the path (a symbolic link that leads nowhere or round
// in a circle, a file without read permission, a folder); 0 when it opens,
// and 0 when nothing is there at all (a file deleted meanwhile).
FileError file_read_error(String path);
bool file_delete(String path);
// A failure leaves errno saying why (ENOTDIR: a file is in the way).
bool folder_make(String path);
// Makes every folder on the path of a file, the file name excluded.
bool folders_make_for(String path);

// Lists the folder that holds path (the part up to its last slash); a path
// without a slash lists the current folder's entries whose names begin with
// it. Entries come sorted: names compared with ASCII letters folded to upper
// case, ties broken by the raw bytes. "." and names beginning with ".." are
// left out. A symbolic link is described by what it leads to, except that a
// link to the listed folder, to a folder above it, or to a folder on the way
// down to it as its path is written (so, through earlier links), is listed as
// a file, so that a walk of the tree ends.
FolderListing folder_list_open(Arena *arena, String path);
bool folder_list_next(Arena *arena, FolderListing *listing, FolderEntry *entry);
// Properties of the file or folder at path (nothing is opened); zero when the
// path does not exist.
FileProperties path_properties(String path);
// Whether two paths lead to one file (through links, say): true when both
// exist and are the same file.
bool paths_name_one_file(String a, String b);
// The current directory, "/" separated, no trailing slash (except for "/").
String current_folder(Arena *arena);

// A drive path ("C:...") or a path starting with "/" is returned unchanged;
// any other path is appended to the current directory, its "." parts dropped
// and each ".." removing the part before it (never climbing above the current
// directory). Empty parts are kept.
String make_absolute(Arena *arena, String path);

// ---- A program's target ----

// An existing target is a file or a folder as the file system says; the
// "contains a dot" rule only decides for a path that does not exist.
bool target_is_file(String target);
// The files a target names: the target itself when it is a file, else every
// file under the folder, breadth first (a folder's own files, then those of
// each sub-folder in the order the sub-folders were found). A target file
// that does not exist is listed only with keep_missing_file. An empty target
// names no file. A folder of the tree that exists but cannot be listed is
// left out, and added to unreadable when given (a folder removed meanwhile
// is not); with unreadable given, a target file that exists but cannot be
// read is listed, for the caller to name.
StringList target_files(Arena *arena, String target, bool keep_missing_file, PathFailureList *unreadable = 0);
