#include <gtest/gtest.h>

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
