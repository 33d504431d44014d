#include "platform/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "foundation/format.h"

static const FileHandle kInvalidFile = {-1};

// The kernel wants zero-terminated paths; Strings are often slices.
static const char *terminated(Arena *arena, String path) { return (const char *)string_copy(arena, path).data; }

static u64 time_from_stat(const struct stat *st) {
  return (u64)st->st_mtim.tv_sec * 1000000000ull + (u64)st->st_mtim.tv_nsec;
}

static FileProperties properties_from_stat(const struct stat *st) {
  FileProperties p = {};
  p.is_folder = S_ISDIR(st->st_mode) ? 1 : 0;
  p.size = S_ISDIR(st->st_mode) ? 0 : (u64)st->st_size;
  p.last_write_time = time_from_stat(st);
  return p;
}

static int open_mode_from_flags(u32 flags) {
  bool read = flags & FileOpenRead;
  bool write = flags & FileOpenWrite;
  int mode = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  if (flags & FileOpenCreate) mode |= O_CREAT | O_TRUNC;
  return mode | O_CLOEXEC;
}

// ---------------------------------------------------------------------------
// Handles

FileHandle file_open_with_properties(u32 flags, String path, FileProperties *properties) {
  *properties = FileProperties{};
  if (path.size == 0) return kInvalidFile;
  ArenaMark scratch = scratch_begin();
  int fd = open(terminated(scratch.arena, path), open_mode_from_flags(flags), 0666);
  scratch_end(scratch);
  if (fd < 0) return kInvalidFile;
  // A folder is not a file: opening one for reading fails as it does for writing.
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return kInvalidFile;
  }
  *properties = properties_from_stat(&st);
  return FileHandle{fd};
}

FileHandle file_open(u32 flags, String path) {
  FileProperties properties;
  return file_open_with_properties(flags, path, &properties);
}

void file_close(FileHandle handle) {
  if (file_valid(handle)) close((int)handle.fd);
}

bool file_valid(FileHandle handle) { return handle.fd >= 0; }

FileProperties file_properties(FileHandle handle) {
  FileProperties p = {};
  struct stat st;
  if (file_valid(handle) && fstat((int)handle.fd, &st) == 0) p = properties_from_stat(&st);
  return p;
}

u64 file_read_into(FileHandle handle, IndexRange range, u8 *buffer) {
  if (!file_valid(handle)) return 0;
  u64 length = range_length(range);
  u64 done = 0;
  while (done < length) {
    u64 ask = MIN(length - done, (u64)0x7FFFF000);
    ssize_t got = pread((int)handle.fd, buffer + done, ask, (off_t)(range.min + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += (u64)got;
  }
  return done;
}

String file_read(Arena *arena, FileHandle handle, IndexRange range) {
  if (!file_valid(handle)) return String{};
  u64 length = range_length(range);
  u8 *buffer = PUSH_ARRAY_NO_ZERO(arena, u8, length + 1);
  u64 done = file_read_into(handle, range, buffer);
  buffer[done] = 0;
  return String{buffer, done};
}

u64 file_write(FileHandle handle, IndexRange range, String data) {
  if (!file_valid(handle)) return 0;
  u64 length = MIN(range_length(range), data.size);
  u64 done = 0;
  while (done < length) {
    u64 ask = MIN(length - done, (u64)0x7FFFF000);
    ssize_t put = pwrite((int)handle.fd, data.data + done, ask, (off_t)(range.min + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += (u64)put;
  }
  return done;
}

// ---------------------------------------------------------------------------
// Whole files

String file_read_all(Arena *arena, String path) {
  FileProperties properties;
  FileHandle file = file_open_with_properties(FileOpenRead | FileOpenShareRead, path, &properties);
  if (!file_valid(file)) return String{};
  String content = file_read(arena, file, IndexRange{0, properties.size});
  file_close(file);
  return content;
}

// ---------------------------------------------------------------------------
// Whole-file writes
//
// The data of a write is a row of pieces, written with gathered writes. A
// replacement never writes a file at its own path: the data goes to a
// temporary file beside it, which then takes the path by a rename, so a
// reader finds the old file, the new one whole, or (for a new path)
// nothing. A new path is taken by a rename that refuses an existing name,
// so a file that appeared there meanwhile is looked at as any existing
// file is. On ext4 a rename over an existing file makes the kernel start
// writing the new data out at once (auto_da_alloc), which costs a rebuild
// dearly; a file that already holds the data is therefore compared and
// left as it is, which costs a read from the page cache instead of a
// write. A rename onto a new name does not start that write-out: a new
// file costs one call more than writing it in place.
//
// Each step keeps the error of the call that failed, so that a later
// clean-up call cannot change the reason the caller is given.

static const String kTemporarySuffix = S(".zet-tmp");
static const u64 kLongestName = 255;  // NAME_MAX of the usual file systems

struct WriteData {
  const String *pieces;
  u64 count;
  u64 size;
};

static WriteData write_data_of(const String *pieces, u64 count) {
  WriteData data = {pieces, count, 0};
  for (u64 i = 0; i < count; ++i) data.size += pieces[i].size;
  return data;
}

// The error of the call that just failed; never 0, so a failure stays one.
static FileError last_error(void) { return errno ? errno : EIO; }

// Every byte of the data from the start of the file; the error of a short
// write, 0 when all was written.
static FileError write_data(int fd, WriteData data) {
  static const u64 kMostPieces = 512;  // below the kernel's limit on one call
  u64 offset = 0;
  u64 piece = 0, skip = 0;  // the next byte to write: pieces[piece] from skip
  while (offset < data.size) {
    struct iovec vectors[kMostPieces];
    int used = 0;
    for (u64 i = piece, from = skip; i < data.count && used < (int)kMostPieces; ++i, from = 0) {
      if (data.pieces[i].size == from) continue;
      vectors[used].iov_base = data.pieces[i].data + from;
      vectors[used].iov_len = data.pieces[i].size - from;
      used += 1;
    }
    ssize_t put = pwritev(fd, vectors, used, (off_t)offset);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return last_error();
    if (put == 0) return ENOSPC;  // no progress on a regular file: no room for it
    offset += (u64)put;
    for (u64 left = (u64)put; left;) {
      u64 rest = data.pieces[piece].size - skip;
      if (left < rest) {
        skip += left;
        left = 0;
      } else {
        left -= rest;
        piece += 1;
        skip = 0;
      }
    }
    while (piece < data.count && data.pieces[piece].size == skip) {
      piece += 1;
      skip = 0;
    }
  }
  return 0;
}

// The data written and the file closed; a file system may report a
// failed write only when the file is closed.
static FileError write_and_close(int fd, WriteData data) {
  FileError error = write_data(fd, data);
  if (close(fd) != 0 && !error) error = last_error();
  return error;
}

// Whether the open file holds exactly the data: one byte more than the data
// is asked for, so a longer file shows without its size being asked; a
// folder reads nothing. One read, as a regular file gives it whole.
static bool holds_data(int fd, WriteData data) {
  ArenaMark scratch = scratch_begin();
  u8 *bytes = PUSH_ARRAY_NO_ZERO(scratch.arena, u8, data.size + 1);
  ssize_t got;
  do {
    got = pread(fd, bytes, data.size + 1, 0);
  } while (got < 0 && errno == EINTR);
  bool same = got == (ssize_t)data.size;  // a file past one read's limit (2 GB) is simply written
  for (u64 i = 0, at = 0; same && i < data.count; at += data.pieces[i].size, ++i) {
    same = data.pieces[i].size == 0 || memcmp(bytes + at, data.pieces[i].data, data.pieces[i].size) == 0;
  }
  scratch_end(scratch);
  return same;
}

// ".NAME.zet-tmp" in the folder of the path. A name too long for that
// keeps its start and gets its hash in place of the rest, so the temporary
// name still fits and still belongs to this path alone.
static const char *temporary_path(Arena *arena, String path) {
  String name = file_name(path);
  String folder = string_prefix(path, path.size - name.size);
  if (1 + name.size + kTemporarySuffix.size <= kLongestName) {
    return (const char *)string_format(arena, "%S.%S%S", folder, name, kTemporarySuffix).data;
  }
  String start = string_prefix(name, kLongestName - 1 - 17 - kTemporarySuffix.size);
  return (const char *)string_format(arena, "%S.%S-%016llx%S", folder, start, (unsigned long long)string_hash(name),
                                     kTemporarySuffix)
      .data;
}

bool file_name_is_temporary(String name) {
  return name.size > kTemporarySuffix.size + 1 && name.data[0] == '.' && string_ends_with(name, kTemporarySuffix);
}

// A temporary file made anew (one a killed run left is removed first), with
// the permissions a new file gets; its folders made when asked for.
static int open_new_temporary(const char *temporary, String path, bool make_folders) {
  for (u32 attempt = 0; attempt < 3; ++attempt) {
    int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno == EEXIST && unlink(temporary) == 0) continue;
    if (errno == ENOENT && make_folders && attempt == 0) {
      if (!folders_make_for(path)) return -1;  // errno says why the folder was not made
      continue;
    }
    return -1;
  }
  return -1;
}

// Renames onto a name that must be free: EEXIST when a file (a folder, a
// link) took it meanwhile. A file system without such renames is looked at
// first and renamed onto plainly.
static FileError rename_onto_free_name(const char *from, const char *to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return last_error();
  struct stat st;
  if (lstat(to, &st) == 0) return EEXIST;
  return rename(from, to) == 0 ? 0 : last_error();
}

// The file for a path that names nothing yet, written under its temporary
// name and renamed into place. EEXIST when a file appeared at the path
// meanwhile (its temporary file removed); 0 when made.
static FileError write_new_file(const char *cpath, const char *temporary, String path, WriteData data,
                                bool make_folders) {
  int fd = open_new_temporary(temporary, path, make_folders);
  if (fd < 0) return last_error();
  FileError error = write_and_close(fd, data);
  if (!error) error = rename_onto_free_name(temporary, cpath);
  if (error) unlink(temporary);
  return error;
}

// Writes a temporary file beside the path with the given permissions and
// renames it over the path. A temporary file a killed run left is written
// over; a link standing where the temporary file goes is removed first.
static FileError replace_through_temporary(const char *cpath, const char *temporary, WriteData data, mode_t mode) {
  int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == ELOOP) {
    unlink(temporary);
    fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd < 0) return last_error();
  FileError error = fchmod(fd, mode) == 0 ? 0 : last_error();
  FileError written = write_and_close(fd, data);
  if (!error) error = written;
  if (!error && rename(temporary, cpath) != 0) error = last_error();
  if (error) unlink(temporary);
  return error;
}

// The path a symbolic link names, read against the link's folder; empty
// when it cannot be read.
static String link_target(Arena *arena, const char *cpath, String path) {
  char buffer[4096];
  ssize_t size = readlink(cpath, buffer, sizeof buffer);
  if (size <= 0 || size >= (ssize_t)sizeof buffer) return String{};
  String target = string_copy(arena, String{(u8 *)buffer, (u64)size});
  if (target.data[0] == '/') return target;
  String folder = string_prefix(path, path.size - file_name(path).size);
  return string_format(arena, "%S%S", folder, target);
}

// Writers of one path take turns: two replacements at once would share the
// temporary file. The locks are few and chosen by the path's hash.
static std::mutex g_replace_locks[64];

static WriteOutcome replace_file(String path, WriteData data, u32 flags, u32 links_followed, FileError *error) {
  *error = EINVAL;
  if (path.size == 0) return WriteOutcomeFailed;
  bool make_folders = flags & (WriteFileCreateWithFolders | WriteFileMakeFolders);
  ArenaMark scratch = scratch_begin();
  const char *cpath = terminated(scratch.arena, path);
  const char *temporary = temporary_path(scratch.arena, path);
  WriteOutcome outcome = WriteOutcomeFailed;
  bool follow = false;
  {
    std::lock_guard<std::mutex> turn(g_replace_locks[string_hash(path) % ARRAY_COUNT(g_replace_locks)]);
    // A path expected to be free is taken at once; only a taken one
    // (EEXIST: a file, a folder or a link) goes through the looks below.
    bool made_at_once = false;
    if (flags & WriteFileLikelyNew) {
      *error = write_new_file(cpath, temporary, path, data, make_folders);
      made_at_once = *error != EEXIST;
      if (*error == 0) outcome = WriteOutcomeMade;
    }
    for (u32 attempt = 0; attempt < 2 && !made_at_once; ++attempt) {
      int fd = open(cpath, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      struct stat st;
      if (fd >= 0) {
        if (holds_data(fd, data)) {
          close(fd);
          unlink(temporary);
          *error = 0;
          outcome = WriteOutcomeUnchanged;
          break;
        }
        bool known = fstat(fd, &st) == 0;
        *error = !known ? last_error() : S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? 0 : EEXIST;
        close(fd);
        if (!*error) *error = replace_through_temporary(cpath, temporary, data, st.st_mode & 07777);
        if (!*error) outcome = WriteOutcomeReplaced;
        break;
      }
      *error = last_error();
      if (errno == ELOOP && lstat(cpath, &st) == 0 && S_ISLNK(st.st_mode)) {
        follow = true;
        break;
      }
      if (*error == EACCES && lstat(cpath, &st) == 0 && S_ISREG(st.st_mode)) {  // writable, not readable
        *error = replace_through_temporary(cpath, temporary, data, st.st_mode & 07777);
        if (!*error) outcome = WriteOutcomeReplaced;
        break;
      }
      if (*error != ENOENT) break;
      *error = write_new_file(cpath, temporary, path, data, make_folders);
      if (*error == 0) outcome = WriteOutcomeMade;
      if (*error != EEXIST) break;
    }
  }
  if (follow) {
    // A link is replaced at its target; a link to nothing makes its target
    // (in a folder that exists: none is made at a link's word).
    String target = link_target(scratch.arena, cpath, path);
    u32 target_flags = flags & ~(u32)(WriteFileLikelyNew | WriteFileMakeFolders | WriteFileCreateWithFolders);
    *error = ELOOP;
    if (target.size && links_followed < 8) outcome = replace_file(target, data, target_flags, links_followed + 1, error);
  }
  scratch_end(scratch);
  return outcome;
}

// Without a create flag the file must exist; it is cut to the new data so no
// tail of a longer old text survives.
static int open_for_whole_write(String path, u32 flags) {
  if (path.size == 0) return -1;
  ArenaMark scratch = scratch_begin();
  int mode = O_WRONLY | O_TRUNC | O_CLOEXEC;
  if (flags & WriteFileCreateWithFolders) mode |= O_CREAT;
  int fd = open(terminated(scratch.arena, path), mode, 0666);
  scratch_end(scratch);
  return fd;
}

WriteOutcome file_replace_pieces(String path, const String *pieces, u64 count, u32 flags, FileError *error) {
  FileError ignored = 0;
  return replace_file(path, write_data_of(pieces, count), flags, 0, error ? error : &ignored);
}

bool file_write_pieces(String path, const String *pieces, u64 count, u32 flags, FileError *error) {
  FileError ignored = 0;
  if (!error) error = &ignored;
  WriteData data = write_data_of(pieces, count);
  bool make_folders = flags & (WriteFileCreateWithFolders | WriteFileMakeFolders);
  if (flags & WriteFileReplace) return replace_file(path, data, flags, 0, error) != WriteOutcomeFailed && data.size > 0;
  if (make_folders) folders_make_for(path);
  *error = EINVAL;
  int fd = open_for_whole_write(path, flags);
  if (fd < 0) {
    if (path.size) *error = last_error();
    return false;
  }
  *error = write_and_close(fd, data);
  // A short write (a full disk) is no success, and the cut file it leaves
  // would pass for a whole one: it is removed.
  if (*error) file_delete(path);
  return !*error && data.size > 0;
}

bool file_write_all(String path, String data, u32 flags, FileError *error) {
  return file_write_pieces(path, &data, 1, flags, error);
}

String file_error_text(FileError error) {
  const char *text = error ? strerrordesc_np(error) : 0;
  return text ? string_from_cstring(text) : String{};
}

bool file_exists(String path) {
  FileHandle file = file_open(FileOpenRead | FileOpenShareRead, path);
  bool exists = file_valid(file);
  file_close(file);
  return exists;
}

FileError file_read_error(String path) {
  if (path.size == 0) return ENOENT;
  ArenaMark scratch = scratch_begin();
  const char *name = terminated(scratch.arena, path);
  FileError error = 0;
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a pipe must not hold the run
  struct stat st;
  if (fd >= 0) {
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) error = EISDIR;
    close(fd);
  } else {
    error = last_error();
    if (lstat(name, &st) != 0) error = 0;  // nothing there
  }
  scratch_end(scratch);
  return error;
}

bool file_delete(String path) {
  if (path.size == 0) return false;
  ArenaMark scratch = scratch_begin();
  bool deleted = unlink(terminated(scratch.arena, path)) == 0;
  scratch_end(scratch);
  return deleted;
}

// ---------------------------------------------------------------------------
// Folders

// A failure leaves errno saying why (ENOTDIR for a file in the way).
bool folder_make(String path) {
  if (path.size == 0) return false;
  ArenaMark scratch = scratch_begin();
  const char *name = terminated(scratch.arena, path);
  bool made = mkdir(name, 0777) == 0;
  int error = made ? 0 : errno;
  if (error == EEXIST) {
    struct stat st;
    made = stat(name, &st) == 0 && S_ISDIR(st.st_mode);
    error = made ? 0 : ENOTDIR;
  }
  scratch_end(scratch);
  if (error) errno = error;
  return made;
}

// Each prefix of the path that ends before a slash, the file name excluded.
// The root of an absolute path and a drive ("C:") are never made.
bool folders_make_for(String path) {
  u64 first = 0;
  while (first < path.size && !char_is_slash(path.data[first])) ++first;
  bool skip_first = first == 0 || path_kind(path) == PathDrive;
  ArenaMark scratch = scratch_begin();
  bool all_made = true;
  for (u64 i = first; i < path.size && all_made; ++i) {
    if (!char_is_slash(path.data[i])) continue;
    if (i == first && skip_first) continue;
    String folder = string_copy(scratch.arena, string_prefix(path, i));
    for (u64 k = 0; k < folder.size; ++k) {
      if (folder.data[k] == '\\') folder.data[k] = '/';
    }
    all_made = folder_make(folder);
  }
  int error = errno;
  scratch_end(scratch);
  if (!all_made) errno = error;
  return all_made;
}

// Names compared with ASCII letters folded to upper case; ties broken by the
// raw bytes, so the order is total and the same on every run.
static int compare_names(String a, String b) {
  u64 n = MIN(a.size, b.size);
  for (u64 i = 0; i < n; ++i) {
    u8 x = char_upper(a.data[i]), y = char_upper(b.data[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  int raw = n ? memcmp(a.data, b.data, n) : 0;
  return raw;
}

static bool name_is_listed(String name, String prefix) {
  if (string_equal(name, S("."))) return false;
  if (string_starts_with(name, S(".."))) return false;
  return string_starts_with(name, prefix);
}

static bool entry_is_link(DIR *dir, const char *name) {
  struct stat st;
  return fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

static String real_path(Arena *arena, String path) {
  char *resolved = realpath(terminated(arena, path), 0);
  if (!resolved) return String{};
  String result = string_copy(arena, string_from_cstring(resolved));
  free(resolved);
  return result;
}

// The real paths of the folders on the way down to the listed one as its
// path is written (every part up to a slash), the listed folder last. A
// walk that came through links has them all on its path.
static StringList walked_real_paths(Arena *arena, String folder) {
  StringList paths = {};
  for (u64 end = 1; end <= folder.size; ++end) {
    if (end < folder.size && !char_is_slash(folder.data[end])) continue;
    String real = real_path(arena, string_prefix(folder, end));
    if (real.size) list_push(arena, &paths, real);
  }
  return paths;
}

static bool is_same_or_below(String path, String folder) {
  if (!string_starts_with(path, folder)) return false;
  return path.size == folder.size || folder.data[folder.size - 1] == '/' || path.data[folder.size] == '/';
}

// A link to a folder the walk has come through, or to a folder above one:
// the listed folder itself or one above it ("." or ".."), and a folder on
// the way down, which two links that point at each other's folders lead
// back to. The real paths of the way down are found once, on the first link.
static bool link_leads_back(Arena *arena, String folder, String name, StringList *walked) {
  if (walked->count == 0) *walked = walked_real_paths(arena, folder);
  String target = real_path(arena, string_format(arena, "%S/%S", folder, name));
  if (target.size == 0) return false;
  for (StringNode *node = walked->first; node; node = node->next) {
    if (is_same_or_below(node->string, target)) return true;
  }
  return false;
}

struct EntryChunk {
  EntryChunk *next;
  FolderEntry entries[256];
  u64 count;
};

FolderListing folder_list_open(Arena *arena, String path) {
  FolderListing listing = {};
  listing.arena = arena;
  String trimmed = trim(path);
  if (trimmed.size == 0) return listing;

  // "dir/name" lists all of "dir/"; a bare "name" lists the current folder's
  // entries that begin with it.
  String folder = folder_with_slash(trimmed);
  bool has_slash = folder.size != trimmed.size || char_is_slash(trimmed.data[trimmed.size - 1]);
  String prefix = has_slash ? String{} : trimmed;
  if (!has_slash) folder = S(".");

  ArenaMark scratch = scratch_begin_avoiding(arena);
  DIR *dir = opendir(terminated(scratch.arena, folder));
  if (!dir) {
    listing.error = last_error();
    scratch_end(scratch);
    return listing;
  }
  EntryChunk *first = 0, *last = 0;
  u64 count = 0;
  StringList walked = {};
  for (struct dirent *d = readdir(dir); d; d = readdir(dir)) {
    String name = string_from_cstring(d->d_name);
    if (!name_is_listed(name, prefix)) continue;
    struct stat st;
    bool known = fstatat(dirfd(dir), d->d_name, &st, 0) == 0 ||
                 fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    bool link = d->d_type == DT_LNK || (d->d_type == DT_UNKNOWN && entry_is_link(dir, d->d_name));
    if (known && link && S_ISDIR(st.st_mode) && link_leads_back(scratch.arena, folder, name, &walked)) {
      st.st_mode = S_IFLNK;  // listed as a file: a walk that followed it would never end
      st.st_size = 0;
    }
    if (!last || last->count == ARRAY_COUNT(last->entries)) {
      EntryChunk *chunk = PUSH_STRUCT(scratch.arena, EntryChunk);
      SLL_QUEUE_PUSH(first, last, chunk);
    }
    FolderEntry *entry = &last->entries[last->count++];
    entry->name = string_copy(arena, name);
    entry->properties = known ? properties_from_stat(&st) : FileProperties{};
    ++count;
  }
  closedir(dir);

  listing.entries = PUSH_ARRAY_NO_ZERO(arena, FolderEntry, count);
  u64 at = 0;
  for (EntryChunk *chunk = first; chunk; chunk = chunk->next) {
    memcpy(listing.entries + at, chunk->entries, chunk->count * sizeof(FolderEntry));
    at += chunk->count;
  }
  listing.count = count;
  std::sort(listing.entries, listing.entries + count,
            [](const FolderEntry &a, const FolderEntry &b) { return compare_names(a.name, b.name) < 0; });
  scratch_end(scratch);
  return listing;
}

bool folder_list_next(Arena *arena, FolderListing *listing, FolderEntry *entry) {
  if (listing->next >= listing->count) return false;
  *entry = listing->entries[listing->next++];
  if (arena && arena != listing->arena) entry->name = string_copy(arena, entry->name);
  return true;
}

FileProperties path_properties(String path) {
  FileProperties p = {};
  if (path.size == 0) return p;
  ArenaMark scratch = scratch_begin();
  struct stat st;
  if (stat(terminated(scratch.arena, path), &st) == 0) p = properties_from_stat(&st);
  scratch_end(scratch);
  return p;
}

bool paths_name_one_file(String a, String b) {
  ArenaMark scratch = scratch_begin();
  struct stat first, second;
  bool same = stat(terminated(scratch.arena, a), &first) == 0 && stat(terminated(scratch.arena, b), &second) == 0 &&
              first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  scratch_end(scratch);
  return same;
}

String current_folder(Arena *arena) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  String result = {};
  for (u64 capacity = 4096; capacity <= MB(1); capacity *= 4) {
    char *buffer = PUSH_ARRAY_NO_ZERO(scratch.arena, char, capacity);
    if (getcwd(buffer, capacity)) {
      result = string_copy(arena, string_from_cstring(buffer));
      break;
    }
    if (errno != ERANGE) break;
  }
  scratch_end(scratch);
  return result;
}

// ---------------------------------------------------------------------------
// Absolute paths

String make_absolute(Arena *arena, String path) {
  if (path.size == 0) return String{};
  if (path_kind(path) != PathRelative) return string_copy(arena, path);  // drive path or "/..."

  ArenaMark scratch = scratch_begin_avoiding(arena);
  String folder = current_folder(scratch.arena);
  while (folder.size && folder.data[folder.size - 1] == '/') --folder.size;

  // Every part counts, the empty ones too, a trailing one included.
  StringList parts = split_path(scratch.arena, path);
  if (char_is_slash(path.data[path.size - 1])) list_push(scratch.arena, &parts, String{});
  StringList resolved = resolve_dots(scratch.arena, &parts);

  String result;
  if (resolved.count == 0) {
    result = folder.size ? string_copy(arena, folder) : string_copy(arena, S("/"));
  } else {
    JoinParts slash = {String{}, S("/"), String{}};
    String tail = string_join(scratch.arena, &resolved, &slash);
    result = string_format(arena, "%S/%S", folder, tail);
  }
  scratch_end(scratch);
  return result;
}

// ---- A program's target ----

bool target_is_file(String target) {
  FileProperties properties = path_properties(target);
  if (properties.is_folder) return false;
  if (properties.last_write_time || properties.size || file_exists(target)) return true;
  return string_find(target, S("."), 0, 0) < target.size;
}

// The queue of folders lives in scratch memory.
static void add_failure(Arena *arena, PathFailureList *list, String path, FileError error) {
  PathFailure *failure = PUSH_STRUCT(arena, PathFailure);
  failure->path = string_copy(arena, path);
  failure->error = error;
  SLL_QUEUE_PUSH(list->first, list->last, failure);
  list->count += 1;
}

StringList target_files(Arena *arena, String target, bool keep_missing_file, PathFailureList *unreadable) {
  StringList files = {};
  if (target.size == 0) return files;
  if (target_is_file(target)) {
    // A file that exists but cannot be read is listed for the caller to name.
    if (keep_missing_file || file_exists(target) || (unreadable && file_read_error(target))) {
      list_push(arena, &files, target);
    }
    return files;
  }
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList folders = {};
  list_push(scratch.arena, &folders, ensure_slash(scratch.arena, target));
  for (StringNode *folder = folders.first; folder; folder = folder->next) {
    FolderListing listing = folder_list_open(scratch.arena, folder->string);
    if (listing.error && listing.error != ENOENT && unreadable) {
      String path = folder->string;
      if (path.size > 1 && char_is_slash(path.data[path.size - 1])) path.size -= 1;  // named as a folder is written
      add_failure(arena, unreadable, path, listing.error);
    }
    FolderEntry entry = {};
    while (folder_list_next(scratch.arena, &listing, &entry)) {
      if (entry.properties.is_folder) {
        list_push(scratch.arena, &folders, string_format(scratch.arena, "%S%S/", folder->string, entry.name));
      } else {
        list_push(arena, &files, string_format(arena, "%S%S", folder->string, entry.name));
      }
    }
  }
  scratch_end(scratch);
  return files;
}
