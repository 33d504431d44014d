#include "platform/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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

// Without a create flag the file must exist; it is cut to the new data so no
// tail of a longer old text survives.
static FileHandle open_for_whole_write(String path, u32 flags) {
  if (flags & (WriteFileReplace | WriteFileCreateWithFolders)) {
    return file_open(FileOpenWrite | FileOpenCreate, path);
  }
  if (path.size == 0) return kInvalidFile;
  ArenaMark scratch = scratch_begin();
  int fd = open(terminated(scratch.arena, path), O_WRONLY | O_TRUNC | O_CLOEXEC);
  scratch_end(scratch);
  return FileHandle{fd < 0 ? -1 : fd};
}

// A file made anew; fails with EEXIST when the path is taken.
static int open_fresh(String path) {
  if (path.size == 0) return -1;
  ArenaMark scratch = scratch_begin();
  int fd = open(terminated(scratch.arena, path), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  scratch_end(scratch);
  return fd;
}

// A replaced file is deleted before it is made again, so a link at the path
// is replaced rather than written through. The common case, a path that does
// not exist yet in an existing folder, takes a single open; folders are made
// only when that open finds one missing.
static FileHandle open_replacing(String path, bool make_folders) {
  int fd = open_fresh(path);
  if (fd < 0 && errno == EEXIST) {
    file_delete(path);
    fd = open_fresh(path);
  }
  if (fd < 0 && errno == ENOENT && make_folders) {
    folders_make_for(path);
    fd = open_fresh(path);
  }
  return FileHandle{fd < 0 ? -1 : fd};
}

bool file_write_all(String path, String data, u32 flags) {
  bool make_folders = flags & (WriteFileCreateWithFolders | WriteFileMakeFolders);
  FileHandle file = kInvalidFile;
  if (flags & WriteFileReplace) {
    file = open_replacing(path, make_folders);
  } else {
    if (make_folders) folders_make_for(path);
    file = open_for_whole_write(path, flags);
  }
  u64 written = file_write(file, IndexRange{0, data.size}, data);
  file_close(file);
  // A short write (a full disk) is no success, and the cut file it leaves
  // would pass for a whole one: it is removed.
  if (file_valid(file) && written < data.size) file_delete(path);
  return data.size > 0 && written == data.size;
}

bool file_exists(String path) {
  FileHandle file = file_open(FileOpenRead | FileOpenShareRead, path);
  bool exists = file_valid(file);
  file_close(file);
  return exists;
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

bool folder_make(String path) {
  if (path.size == 0) return false;
  ArenaMark scratch = scratch_begin();
  const char *name = terminated(scratch.arena, path);
  bool made = mkdir(name, 0777) == 0;
  if (!made && errno == EEXIST) {
    struct stat st;
    made = stat(name, &st) == 0 && S_ISDIR(st.st_mode);
  }
  scratch_end(scratch);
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
  scratch_end(scratch);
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
StringList target_files(Arena *arena, String target, bool keep_missing_file) {
  StringList files = {};
  if (target.size == 0) return files;
  if (target_is_file(target)) {
    if (keep_missing_file || file_exists(target)) list_push(arena, &files, target);
    return files;
  }
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList folders = {};
  list_push(scratch.arena, &folders, ensure_slash(scratch.arena, target));
  for (StringNode *folder = folders.first; folder; folder = folder->next) {
    FolderListing listing = folder_list_open(scratch.arena, folder->string);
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
