#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/memory.h"
#include "tests/support/test_support.h"

namespace {

struct ScratchScope {
  ArenaMark mark = scratch_begin();
  ~ScratchScope() { scratch_end(mark); }
  Arena *arena() const { return mark.arena; }
};

std::vector<std::string> list_names(Arena *arena, const std::string &path) {
  std::vector<std::string> names;
  FolderListing listing = folder_list_open(arena, str_of(path));
  FolderEntry entry;
  while (folder_list_next(arena, &listing, &entry)) names.push_back(std_of(entry.name));
  return names;
}

}  // namespace

TEST(Files, MissingFileReadsEmptyAndAllocatesNothing) {
  ScratchScope scratch;
  std::string dir = make_temp_dir("files");
  u64 before = arena_pos(scratch.arena());
  String content = file_read_all(scratch.arena(), str_of(dir + "/missing.txt"));
  EXPECT_EQ(content.size, 0u);
  EXPECT_EQ(arena_pos(scratch.arena()), before);
  EXPECT_FALSE(file_exists(str_of(dir + "/missing.txt")));
  EXPECT_FALSE(file_valid(file_open(FileOpenRead, str_of(dir + "/missing.txt"))));
  EXPECT_EQ(path_properties(str_of(dir + "/missing.txt")).last_write_time, 0u);
}

TEST(Files, FolderIsNotAFile) {
  std::string dir = make_temp_dir("files");
  EXPECT_FALSE(file_exists(str_of(dir)));
  FileProperties p = path_properties(str_of(dir));
  EXPECT_TRUE(p.is_folder);
  EXPECT_NE(p.last_write_time, 0u);
}

TEST(Files, RangeReadStopsAtEndOfFile) {
  ScratchScope scratch;
  std::string dir = make_temp_dir("files");
  write_text_file(dir + "/ten.txt", "0123456789");
  FileHandle file = file_open(FileOpenRead | FileOpenShareRead, str_of(dir + "/ten.txt"));
  ASSERT_TRUE(file_valid(file));
  EXPECT_EQ(file_properties(file).size, 10u);
  EXPECT_EQ(std_of(file_read(scratch.arena(), file, IndexRange{0, 100})), "0123456789");
  EXPECT_EQ(std_of(file_read(scratch.arena(), file, IndexRange{4, 7})), "456");
  EXPECT_EQ(file_read(scratch.arena(), file, IndexRange{50, 60}).size, 0u);
  file_close(file);
  EXPECT_EQ(file_read(scratch.arena(), FileHandle{-1}, IndexRange{0, 10}).size, 0u);
}

TEST(Files, PositionalWrite) {
  ScratchScope scratch;
  std::string dir = make_temp_dir("files");
  std::string file_path = dir + "/w.txt";
  String path = str_of(file_path);
  FileHandle file = file_open(FileOpenWrite | FileOpenCreate, path);
  ASSERT_TRUE(file_valid(file));
  EXPECT_EQ(file_write(file, IndexRange{4, 7}, S("xyz")), 3u);
  EXPECT_EQ(file_write(file, IndexRange{0, 4}, S("abcd")), 4u);
  file_close(file);
  EXPECT_EQ(std_of(file_read_all(scratch.arena(), path)), "abcdxyz");
  EXPECT_EQ(file_write(FileHandle{-1}, IndexRange{0, 3}, S("abc")), 0u);
}

TEST(Files, WriteAllFlags) {
  ScratchScope scratch;
  std::string dir = make_temp_dir("files");
  std::string deep = dir + "/a/b/c/page.html";

  // Flags 8 and 4: folders made, file created.
  EXPECT_TRUE(file_write_all(str_of(deep), S("<p>one</p>"), WriteFileReplace | WriteFileMakeFolders));
  EXPECT_EQ(read_text_file(deep), "<p>one</p>");
  // Replacing with shorter text leaves no tail of the old one.
  EXPECT_TRUE(file_write_all(str_of(deep), S("two"), WriteFileReplace | WriteFileMakeFolders));
  EXPECT_EQ(read_text_file(deep), "two");
  // Flag 2 alone creates folders and the file.
  EXPECT_TRUE(file_write_all(str_of(dir + "/x/y.txt"), S("y"), WriteFileCreateWithFolders));
  EXPECT_EQ(read_text_file(dir + "/x/y.txt"), "y");
  // No flags: the file must exist; it is rewritten from its start, whole.
  EXPECT_FALSE(file_write_all(str_of(dir + "/none.txt"), S("n"), 0));
  EXPECT_FALSE(path_exists(dir + "/none.txt"));
  EXPECT_TRUE(file_write_all(str_of(deep), S("3"), 0));
  EXPECT_EQ(read_text_file(deep), "3");
  // Flag 4 without a create flag makes the folders but needs the file.
  EXPECT_FALSE(file_write_all(str_of(dir + "/m/n.txt"), S("n"), WriteFileMakeFolders));
  EXPECT_TRUE(path_properties(str_of(dir + "/m")).is_folder);
  // Empty data: the file is created empty and the write reports false.
  std::string empty = dir + "/e/empty.txt";
  EXPECT_FALSE(file_write_all(str_of(empty), String{}, WriteFileReplace | WriteFileMakeFolders));
  EXPECT_TRUE(path_exists(empty));
  EXPECT_EQ(read_text_file(empty), "");
}

namespace {

struct FileState {
  bool exists = false;
  ino_t inode = 0;
  mode_t mode = 0;
  bool is_link = false;
};

FileState state_of(const std::string &path) {
  FileState state;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return state;
  state.exists = true;
  state.inode = st.st_ino;
  state.mode = st.st_mode & 07777;
  state.is_link = S_ISLNK(st.st_mode);
  return state;
}

std::string temporary_of(const std::string &folder, const std::string &name) {
  return folder + "/." + name + ".zet-tmp";
}

}  // namespace

// A replacement leaves a file that already holds the data as it is (same
// inode), and puts any other data in place by a rename: a new path gets
// the permissions of any new file, an existing file (a new inode) keeps
// its own. A temporary file an earlier run left beside the path goes.
// Whether the path was expected to be new changes nothing but the order of
// looks.
TEST(Files, ReplacementLeavesUnchangedFilesAndKeepsPermissions) {
  struct Case {
    const char *name;
    const char *before;  // nullptr: no file
    mode_t mode;
    const char *data;
    bool same_inode;
    WriteOutcome outcome;
  };
  const Case cases[] = {
      {"new path", nullptr, 0, "new text", false, WriteOutcomeMade},
      {"same bytes", "same text", 0640, "same text", true, WriteOutcomeUnchanged},
      {"other bytes", "old text, longer than the new", 0640, "new", false, WriteOutcomeReplaced},
      {"private file", "old", 0600, "new", false, WriteOutcomeReplaced},
      {"read-only file", "old", 0444, "new", false, WriteOutcomeReplaced},
  };
  for (u32 guess : {0u, (u32)WriteFileLikelyNew}) {
    for (const Case &c : cases) {
      std::string dir = make_temp_dir("replace");
      std::string path = dir + "/page.html", temporary = temporary_of(dir, "page.html");
      write_text_file(temporary, "left by a killed run");
      chmod(temporary.c_str(), 0600);
      if (c.before) {
        write_text_file(path, c.before);
        chmod(path.c_str(), c.mode);
      }
      FileState before = state_of(path);
      String data = string_from_cstring(c.data);
      EXPECT_EQ(file_replace_pieces(str_of(path), &data, 1, guess), c.outcome) << c.name << " " << guess;
      FileState after = state_of(path);
      EXPECT_EQ(read_text_file(path), c.data) << c.name;
      if (c.before) {
        EXPECT_EQ(after.inode == before.inode, c.same_inode) << c.name;
        EXPECT_EQ(after.mode, c.mode) << c.name;
      } else {
        mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(after.mode, 0666u & ~mask) << c.name;
      }
      EXPECT_FALSE(path_exists(temporary)) << c.name;
    }
  }
}

// A link is followed: the file it leads to is replaced and the link stays;
// a link to nothing makes the file it names. A path expected to be new is
// no exception.
TEST(Files, ReplacementWritesThroughSymbolicLinks) {
  for (u32 guess : {0u, (u32)WriteFileLikelyNew}) {
    std::string dir = make_temp_dir("replace_link");
    write_text_file(dir + "/real.html", "old");
    ASSERT_EQ(symlink("real.html", (dir + "/link.html").c_str()), 0);
    ASSERT_EQ(symlink("made.html", (dir + "/dangling.html").c_str()), 0);
    String fresh = S("new"), made = S("made");
    EXPECT_EQ(file_replace_pieces(str_of(dir + "/link.html"), &fresh, 1, guess), WriteOutcomeReplaced);
    EXPECT_EQ(file_replace_pieces(str_of(dir + "/dangling.html"), &made, 1, guess), WriteOutcomeMade);
    EXPECT_TRUE(state_of(dir + "/link.html").is_link);
    EXPECT_TRUE(state_of(dir + "/dangling.html").is_link);
    EXPECT_EQ(read_text_file(dir + "/real.html"), "new");
    EXPECT_EQ(read_text_file(dir + "/made.html"), "made");
    EXPECT_FALSE(path_exists(temporary_of(dir, "link.html")));
    EXPECT_FALSE(path_exists(temporary_of(dir, "real.html")));
  }
}

// A folder at the path, or a file where a folder should be, cannot be
// replaced, and the failure says why in the system's words; a rename
// refused by an immutable file removes its temporary file and leaves the
// file as it was.
TEST(Files, FailedReplacementsLeaveNothingBehindAndSayWhy) {
  std::string dir = make_temp_dir("replace_fail");
  run_command("mkdir -p '" + dir + "/folder.html'");
  write_text_file(dir + "/file", "x");
  for (u32 guess : {0u, (u32)WriteFileLikelyNew}) {
    FileError error = 0;
    EXPECT_FALSE(file_write_all(str_of(dir + "/folder.html"), S("a"), WriteFileReplace | guess, &error));
    EXPECT_EQ(std_of(file_error_text(error)), "Is a directory");
    EXPECT_FALSE(file_write_all(str_of(dir + "/file/inner.html"), S("a"), WriteFileReplace | WriteFileMakeFolders | guess,
                                &error));
    EXPECT_EQ(std_of(file_error_text(error)), "Not a directory");
    EXPECT_FALSE(path_exists(temporary_of(dir, "folder.html")));
  }
  FileError error = 0;
  EXPECT_FALSE(file_write_all(str_of(dir + "/none/none.txt"), S("n"), WriteFileReplace, &error));
  EXPECT_EQ(std_of(file_error_text(error)), "No such file or directory");
  EXPECT_EQ(file_error_text(0).size, 0u);
  write_text_file(dir + "/fixed.html", "old");
  if (run_command("chattr +i '" + dir + "/fixed.html'").exit_status != 0) GTEST_SKIP() << "no immutable files here";
  EXPECT_FALSE(file_write_all(str_of(dir + "/fixed.html"), S("new"), WriteFileReplace, &error));
  EXPECT_EQ(std_of(file_error_text(error)), "Operation not permitted");
  run_command("chattr -i '" + dir + "/fixed.html'");
  EXPECT_EQ(read_text_file(dir + "/fixed.html"), "old");
  EXPECT_FALSE(path_exists(temporary_of(dir, "fixed.html")));
}

// A name too long for ".NAME.zet-tmp" is still written through a temporary
// file of its own, whose name counts as temporary.
TEST(Files, LongNamesGetAShortenedTemporaryName) {
  std::string dir = make_temp_dir("long_name");
  std::string name = std::string(250, 'n') + ".html";
  for (const char *text : {"first", "second"}) {
    EXPECT_TRUE(file_write_all(str_of(dir + "/" + name), string_from_cstring(text), WriteFileReplace));
    EXPECT_EQ(read_text_file(dir + "/" + name), text);
  }
  EXPECT_EQ(run_command("ls -A '" + dir + "' | wc -l").output, "1\n");
  EXPECT_TRUE(file_name_is_temporary(str_of("." + std::string(229, 'n') + "-0123456789abcdef.zet-tmp")));
}

// Pieces are written in order with gathered writes, more of them than one
// call takes, empty ones among them; the comparison with the file on disk
// reads across them too.
TEST(Files, PiecesAreWrittenInOrder) {
  ScratchScope scratch;
  std::string dir = make_temp_dir("pieces");
  std::vector<String> pieces;
  std::string expected;
  for (int i = 0; i < 1500; ++i) {
    std::string piece = i % 7 == 0 ? "" : std::to_string(i) + ",";
    pieces.push_back(string_copy(scratch.arena(), str_of(piece)));
    expected += piece;
  }
  std::string path = dir + "/many.txt";
  EXPECT_TRUE(file_write_pieces(str_of(path), pieces.data(), pieces.size(), WriteFileReplace));
  EXPECT_EQ(read_text_file(path), expected);
  ino_t inode = state_of(path).inode;
  EXPECT_TRUE(file_write_pieces(str_of(path), pieces.data(), pieces.size(), WriteFileReplace));
  EXPECT_EQ(state_of(path).inode, inode);
  pieces[1499] = S("end");
  EXPECT_TRUE(file_write_pieces(str_of(path), pieces.data(), pieces.size(), WriteFileReplace));
  EXPECT_EQ(read_text_file(path), expected.substr(0, expected.size() - 5) + "end");
  EXPECT_TRUE(file_name_is_temporary(S(".many.txt.zet-tmp")));
  EXPECT_FALSE(file_name_is_temporary(S("many.txt.zet-tmp")));
  EXPECT_FALSE(file_name_is_temporary(S(".zet-tmp")));
}

TEST(Files, FoldersMakeForEveryParentAndDelete) {
  std::string dir = make_temp_dir("files");
  EXPECT_TRUE(folders_make_for(str_of(dir + "/p/q/r/file.txt")));
  EXPECT_TRUE(path_properties(str_of(dir + "/p/q/r")).is_folder);
  EXPECT_FALSE(path_exists(dir + "/p/q/r/file.txt"));
  EXPECT_TRUE(folder_make(str_of(dir + "/p")));  // exists already
  write_text_file(dir + "/plain", "x");
  EXPECT_FALSE(folder_make(str_of(dir + "/plain")));  // a file is in the way
  EXPECT_FALSE(folders_make_for(str_of(dir + "/plain/sub/f.txt")));
  EXPECT_TRUE(file_delete(str_of(dir + "/plain")));
  EXPECT_FALSE(file_delete(str_of(dir + "/plain")));
}

TEST(Files, ListingIsSortedAndSkipsDotNames) {
  ScratchScope scratch;
  std::string dir = make_temp_dir("files");
  for (const char *name : {"b.zet", "A.zet", "a.zet", "_x", "Zeta", "..notes", ".hidden", "[1]"}) {
    write_text_file(dir + "/" + name, "x");
  }
  folder_make(str_of(dir + "/sub"));
  std::vector<std::string> expected = {".hidden", "A.zet", "a.zet", "b.zet", "sub", "Zeta", "[1]", "_x"};
  EXPECT_EQ(list_names(scratch.arena(), dir + "/"), expected);
  // The part after the last slash does not filter: the folder is listed whole.
  EXPECT_EQ(list_names(scratch.arena(), dir + "/anything"), expected);

  FolderListing listing = folder_list_open(scratch.arena(), str_of(dir + "/"));
  FolderEntry entry;
  bool saw_folder = false;
  while (folder_list_next(scratch.arena(), &listing, &entry)) {
    if (std_of(entry.name) == "sub") saw_folder = entry.properties.is_folder;
    if (std_of(entry.name) == "b.zet") {
      EXPECT_EQ(entry.properties.size, 1u);
    }
  }
  EXPECT_TRUE(saw_folder);
  EXPECT_TRUE(list_names(scratch.arena(), "   ").empty());
  EXPECT_TRUE(list_names(scratch.arena(), dir + "/missing/").empty());
}

TEST(Files, ListingWithoutSlashMatchesNamesInCurrentFolder) {
  ScratchScope scratch;
  std::string dir = make_temp_dir("files");
  for (const char *name : {"page1", "page2", "other"}) write_text_file(dir + "/" + name, "x");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::vector<std::string> names = list_names(scratch.arena(), "page");
  EXPECT_EQ(std_of(current_folder(scratch.arena())), dir);
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"page1", "page2"}));
}

TEST(Files, MakeAbsolute) {
  ScratchScope scratch;
  std::string cwd = std_of(current_folder(scratch.arena()));
  struct Case {
    const char *path;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"site", cwd + "/site"},
      {"site/", cwd + "/site/"},
      {"../site", cwd + "/site"},
      {"a/../../b", cwd + "/b"},
      {"./a/./b", cwd + "/a/b"},
      {"a//b", cwd + "/a//b"},
      {"a\\b", cwd + "/a/b"},
      {".", cwd},
      {"/abs/../x", "/abs/../x"},
      {"C:\\x", "C:\\x"},
      {"c:/y/./z", "c:/y/./z"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(std_of(make_absolute(scratch.arena(), string_from_cstring(c.path))), c.expected) << c.path;
  }
}

TEST(Files, MakeAbsoluteFromRootFolder) {
  ScratchScope scratch;
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir("/"), 0);
  std::string a = std_of(make_absolute(scratch.arena(), S("a/b")));
  std::string dot = std_of(make_absolute(scratch.arena(), S(".")));
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(a, "/a/b");
  EXPECT_EQ(dot, "/");
}

// Released reservations free their bookkeeping: far more reservations than
// the table has slots can be made over a process's life.
TEST(Memory, ReserveAndReleaseManyTimes) {
  for (int i = 0; i < 70000; ++i) {
    void *p = memory_reserve(KB(64));
    ASSERT_NE(p, nullptr) << i;
    memory_release(p);
  }
}

// Links that lead back up the tree are not folders to a walk; other links
// are described by what they lead to.
TEST(Files, ListingLinksLeadingBackAreFiles) {
  ScratchScope scratch;
  std::string dir = make_temp_dir("files");
  folder_make(str_of(dir + "/sub"));
  folder_make(str_of(dir + "/other"));
  write_text_file(dir + "/other/doc.zet", "x");
  ASSERT_EQ(symlink(".", (dir + "/sub/self").c_str()), 0);
  ASSERT_EQ(symlink("..", (dir + "/sub/up").c_str()), 0);
  ASSERT_EQ(symlink(dir.c_str(), (dir + "/sub/root").c_str()), 0);
  ASSERT_EQ(symlink("../other", (dir + "/sub/side").c_str()), 0);
  ASSERT_EQ(symlink("../other/doc.zet", (dir + "/sub/doc.zet").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir + "/sub/dangling").c_str()), 0);
  FolderListing listing = folder_list_open(scratch.arena(), str_of(dir + "/sub/"));
  FolderEntry entry;
  std::string folders, files;
  while (folder_list_next(scratch.arena(), &listing, &entry)) {
    (entry.properties.is_folder ? folders : files) += std_of(entry.name) + " ";
  }
  EXPECT_EQ(folders, "side ");
  EXPECT_EQ(files, "dangling doc.zet root self up ");
}
