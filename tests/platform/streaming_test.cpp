#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/streaming.h"
#include "platform/threads.h"
#include "tests/support/test_support.h"

namespace {

String load(const std::string &path) { return content_get(file_request(str_of(path), DEADLINE_NONE).key); }

// Requests the path until its content equals expected or 5 s have passed.
bool eventually_loads(const std::string &path, const std::string &expected) {
  u64 give_up = clock_us() + 5 * 1000 * 1000;
  while (clock_us() < give_up) {
    if (std_of(load(path)) == expected) return true;
    sleep_ms(5);
  }
  return false;
}

}  // namespace

TEST(Streaming, IdenticalFilesShareOneKeyAndOneCopy) {
  std::string dir = make_temp_dir("stream");
  write_text_file(dir + "/a.txt", "same bytes");
  write_text_file(dir + "/sub/b.txt", "same bytes");
  write_text_file(dir + "/c.txt", "other bytes");
  FileRequestResult a = file_request(str_of(dir + "/a.txt"), DEADLINE_NONE);
  FileRequestResult b = file_request(str_of(dir + "/sub/b.txt"), DEADLINE_NONE);
  FileRequestResult c = file_request(str_of(dir + "/c.txt"), DEADLINE_NONE);
  EXPECT_TRUE(content_key_equal(a.key, b.key));
  EXPECT_FALSE(content_key_equal(a.key, c.key));
  EXPECT_NE(a.last_write_time, 0u);
  String content = content_get(a.key);
  EXPECT_EQ(std_of(content), "same bytes");
  EXPECT_EQ(content.data[content.size], 0);
  EXPECT_EQ(content_get(b.key).data, content.data);
  EXPECT_EQ(std_of(content_get(c.key)), "other bytes");
}

TEST(Streaming, MissingAndEmptyFilesGiveEmptyContent) {
  std::string dir = make_temp_dir("stream");
  write_text_file(dir + "/empty1", "");
  write_text_file(dir + "/empty2", "");
  FileRequestResult keys[] = {
      file_request(str_of(dir + "/empty1"), DEADLINE_NONE),
      file_request(str_of(dir + "/empty2"), DEADLINE_NONE),
      file_request(str_of(dir + "/missing1"), DEADLINE_NONE),
      file_request(str_of(dir + "/no/such/folder/missing2"), DEADLINE_NONE),
      file_request(str_of(dir), DEADLINE_NONE),  // a folder is not a file
  };
  for (const FileRequestResult &r : keys) {
    EXPECT_EQ(content_get(r.key).size, 0u);
    EXPECT_TRUE(content_key_equal(r.key, keys[0].key));  // one shared empty entry
  }
  EXPECT_EQ(keys[2].last_write_time, 0u);
  EXPECT_EQ(content_get(ContentKey{}).size, 0u);
}

TEST(Streaming, RepeatedRequestsLoadOnce) {
  std::string dir = make_temp_dir("stream");
  std::string path = dir + "/once.txt";
  write_text_file(path, "once");
  FileRequestResult first = file_request(str_of(path), DEADLINE_NONE);
  FileRequestResult second = file_request(str_of(path), DEADLINE_NONE);
  EXPECT_TRUE(content_key_equal(first.key, second.key));
  EXPECT_EQ(first.last_write_time, second.last_write_time);
  EXPECT_EQ(file_load_count(str_of(path)), 1u);
}

TEST(Streaming, PassedDeadlineQueuesButDoesNotWait) {
  std::string dir = make_temp_dir("stream");
  std::string path = dir + "/later.txt";
  write_text_file(path, "later");
  FileRequestResult early = file_request(str_of(path), clock_us());
  EXPECT_TRUE(content_key_equal(early.key, ContentKey{}));
  EXPECT_EQ(std_of(load(path)), "later");
  EXPECT_EQ(file_load_count(str_of(path)), 1u);
}

TEST(Streaming, ManyThreadsAskingAtOnceShareOneLoad) {
  std::string dir = make_temp_dir("stream");
  const int kFiles = 40, kThreads = 8;
  std::vector<std::string> paths;
  for (int i = 0; i < kFiles; ++i) {
    paths.push_back(dir + "/f" + std::to_string(i));
    write_text_file(paths.back(), "content " + std::to_string(i));
  }
  std::atomic<int> ready{0};
  std::vector<std::vector<std::string>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ThreadContext *context = context_create();  // every thread of the system has one
      context_install(context);
      ++ready;
      while (ready < kThreads) {
      }
      for (const std::string &path : paths) seen[t].push_back(std_of(load(path)));
      context_release(context);
    });
  }
  for (std::thread &thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kFiles; ++i) EXPECT_EQ(seen[t][i], "content " + std::to_string(i));
  }
  for (const std::string &path : paths) EXPECT_EQ(file_load_count(str_of(path)), 1u) << path;
}

// A waiting caller's loads leave their files to the streamers to close; none
// may stay open (the process would run out of files to open, and every later
// file would read as empty).
TEST(Streaming, LoadedFilesAreClosedSoonAfter) {
  auto open_files = [] {
    int count = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) count += entry.exists() ? 1 : 0;
    return count;
  };
  std::string dir = make_temp_dir("stream");
  const int kFiles = 1500;  // more than the usual limit of open files
  std::vector<std::string> paths;
  for (int i = 0; i < kFiles; ++i) {
    paths.push_back(dir + "/f" + std::to_string(i));
    std::ofstream(paths.back(), std::ios::binary) << "file " << i;
  }
  int before = open_files();
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(std_of(load(paths[i])), "file " + std::to_string(i));
  u64 give_up = clock_us() + 5 * 1000 * 1000;
  while (open_files() > before && clock_us() < give_up) sleep_ms(10);
  EXPECT_LE(open_files(), before);
}

// Enough bytes to fill several huge pages of the store, loaded both by the
// waiting caller and by the streamers, while pages ahead of the loaders are
// faulted in: every content must still hold exactly its file's bytes once all
// loads are done.
TEST(Streaming, StoreSpanningManyPagesKeepsEveryFilesBytes) {
  std::string dir = make_temp_dir("stream");
  const int kFiles = 48;
  std::vector<std::string> paths, bytes;
  for (int i = 0; i < kFiles; ++i) {
    std::string content((size_t)(250000 + i * 1013), '\0');
    for (size_t k = 0; k < content.size(); ++k) content[k] = (char)((i * 31 + k * 7) % 251 + 1);
    paths.push_back(dir + "/f" + std::to_string(i) + ".bin");
    bytes.push_back(content);
    write_text_file(paths.back(), content);
  }
  for (int i = 0; i < kFiles; i += 2) file_request(str_of(paths[i]), clock_us());  // streamers read these
  std::vector<String> loaded;
  for (int i = 0; i < kFiles; ++i) loaded.push_back(load(paths[i]));
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_EQ(loaded[i].size, bytes[i].size()) << paths[i];
    EXPECT_EQ(memcmp(loaded[i].data, bytes[i].data(), bytes[i].size()), 0) << paths[i];
    EXPECT_EQ(loaded[i].data[loaded[i].size], 0) << paths[i];
    EXPECT_EQ(file_load_count(str_of(paths[i])), 1u) << paths[i];
  }
}

// A file read once lives in the caller's memory, not in the store: a later
// request reads it again. Its path is watched all the same, so a change is
// read by the service without anyone asking; a file the store holds
// already is not read again.
TEST(Streaming, FilesReadOnceAreWatchedButNotHeld) {
  std::string dir = make_temp_dir("stream");
  std::string path = dir + "/once.zet", held = dir + "/held.zet";
  write_text_file(path, "read once");
  write_text_file(held, "held");
  ArenaMark scratch = scratch_begin();
  String text = file_content_once(scratch.arena, str_of(path));
  EXPECT_EQ(std_of(text), "read once");
  EXPECT_EQ(text.data[text.size], 0);
  EXPECT_EQ(file_load_count(str_of(path)), 1u);
  EXPECT_EQ(std_of(file_content_once(scratch.arena, str_of(path))), "read once");
  EXPECT_EQ(file_load_count(str_of(path)), 2u);
  EXPECT_EQ(std_of(load(path)), "read once");
  EXPECT_EQ(file_load_count(str_of(path)), 3u);

  String stored = load(held);
  EXPECT_EQ(file_content_once(scratch.arena, str_of(held)).data, stored.data);
  EXPECT_EQ(file_load_count(str_of(held)), 1u);

  std::string other = dir + "/other.zet";
  write_text_file(other, "first");
  EXPECT_EQ(std_of(file_content_once(scratch.arena, str_of(other))), "first");
  write_text_file(other, "second");
  u64 give_up = clock_us() + 5 * 1000 * 1000;
  while (file_load_count(str_of(other)) < 2 && clock_us() < give_up) sleep_ms(5);
  EXPECT_GE(file_load_count(str_of(other)), 2u);
  EXPECT_TRUE(eventually_loads(other, "second"));
  scratch_end(scratch);
}

TEST(Streaming, ChangedFileGetsNewKeyAndOldKeyKeepsOldBytes) {
  std::string dir = make_temp_dir("stream");
  std::string path = dir + "/page.zet";
  write_text_file(path, "version one");
  FileRequestResult before = file_request(str_of(path), DEADLINE_NONE);
  write_text_file(path, "version two, longer");
  ASSERT_TRUE(eventually_loads(path, "version two, longer"));
  FileRequestResult after = file_request(str_of(path), DEADLINE_NONE);
  EXPECT_FALSE(content_key_equal(before.key, after.key));
  EXPECT_EQ(std_of(content_get(before.key)), "version one");
}

TEST(Streaming, RapidRewritesEndWithTheLastVersion) {
  std::string dir = make_temp_dir("stream");
  std::string path = dir + "/busy.txt";
  write_text_file(path, "v0");
  load(path);
  std::string last;
  for (int i = 1; i <= 300; ++i) {
    last = "version " + std::to_string(i) + std::string((size_t)(i * 37 % 4000), 'x');
    write_text_file(path, last);
    if (i % 7 == 0) load(path);
  }
  EXPECT_TRUE(eventually_loads(path, last));
}

TEST(Streaming, FilesAppearingLaterAreLoaded) {
  std::string dir = make_temp_dir("stream");
  std::string in_folder = dir + "/new.txt";
  std::string in_new_folder = dir + "/made/later/new.txt";
  EXPECT_EQ(load(in_folder).size, 0u);
  EXPECT_EQ(load(in_new_folder).size, 0u);
  write_text_file(in_folder, "appeared");
  write_text_file(in_new_folder, "appeared too");
  EXPECT_TRUE(eventually_loads(in_folder, "appeared"));
  EXPECT_TRUE(eventually_loads(in_new_folder, "appeared too"));
}

TEST(Streaming, FolderRemovedAndMadeAgainIsStillWatched) {
  std::string dir = make_temp_dir("stream");
  std::string path = dir + "/sub/file.txt";
  write_text_file(path, "first");
  EXPECT_EQ(std_of(load(path)), "first");
  ASSERT_EQ(run_command("rm -rf '" + dir + "/sub'").exit_status, 0);
  EXPECT_TRUE(eventually_loads(path, ""));
  write_text_file(path, "second");
  EXPECT_TRUE(eventually_loads(path, "second"));
  write_text_file(path, "third");
  EXPECT_TRUE(eventually_loads(path, "third"));
}

// All but the first file of a folder are filed by the scanner some time after
// they were asked for; moving the folder away right after the loads (which
// tells of the folder only, not of each file) must still reach every one.
TEST(Streaming, FolderMovedAwayRightAfterManyLoadsReachesEveryFile) {
  std::string dir = make_temp_dir("stream");
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) paths.push_back(dir + "/many/file" + std::to_string(i) + ".txt");
  for (const std::string &path : paths) write_text_file(path, "first " + path);
  for (const std::string &path : paths) EXPECT_EQ(std_of(load(path)), "first " + path);
  ASSERT_EQ(run_command("mv '" + dir + "/many' '" + dir + "/moved'").exit_status, 0);
  for (const std::string &path : paths) EXPECT_TRUE(eventually_loads(path, "")) << path;
  for (const std::string &path : paths) write_text_file(path, "second " + path);
  for (const std::string &path : paths) EXPECT_TRUE(eventually_loads(path, "second " + path)) << path;
}

// Relative paths name files under the current folder as it is when they are
// first loaded (the programs never change it).
TEST(Streaming, RelativePathsAreWatchedToo) {
  std::string dir = make_temp_dir("stream");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  write_text_file(dir + "/rel.txt", "one");
  EXPECT_EQ(std_of(load("rel.txt")), "one");
  write_text_file(dir + "/rel.txt", "two");
  bool reloaded = eventually_loads("rel.txt", "two");
  EXPECT_EQ(load("").size, 0u);
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_TRUE(reloaded);
}

// ---- The change journal ----

namespace {

// Reads the journal after the cursor until a note for the path arrives (or
// 10 s pass); every note read is kept in seen.
bool wait_for_note(u64 *cursor, Arena *arena, const std::string &path, FileChangeKind kind,
                   std::vector<FileChange> *seen) {
  u64 give_up = clock_us() + 10 * 1000 * 1000;
  while (clock_us() < give_up) {
    FileChangeList changes = file_changes_wait(arena, cursor, clock_us() + 100 * 1000);
    bool found = false;
    for (FileChange *change = changes.first; change; change = change->next) {
      seen->push_back(*change);
      found |= std_of(change->path) == path && change->kind == kind;
    }
    if (found) return true;
  }
  return false;
}

}  // namespace

// Written whole (a temporary file renamed over the path): a rewrite with
// the same bytes is no change; new bytes are noted once, with their key,
// once stored; a removed file is noted with the empty content.
TEST(ChangeJournal, NotesContentThatChanged) {
  std::string dir = make_temp_dir("journal");
  std::string path = dir + "/doc.zet";
  auto replace = [&](const std::string &text) {
    write_text_file(dir + "/doc.zet.tmp", text);
    std::filesystem::rename(dir + "/doc.zet.tmp", path);
  };
  replace("first");
  load(path);
  u64 cursor = file_changes_cursor();
  ArenaMark scratch = scratch_begin();
  replace("first");
  replace("second");
  std::vector<FileChange> seen;
  ASSERT_TRUE(wait_for_note(&cursor, scratch.arena, path, FileChangeContent, &seen));
  u64 notes = 0;
  for (const FileChange &change : seen) {
    if (std_of(change.path) != path) continue;
    notes += 1;
    EXPECT_EQ(std_of(content_get(change.key)), "second");
  }
  EXPECT_EQ(notes, 1u);
  EXPECT_EQ(std_of(load(path)), "second");
  ASSERT_EQ(unlink(path.c_str()), 0);
  seen.clear();
  ASSERT_TRUE(wait_for_note(&cursor, scratch.arena, path, FileChangeContent, &seen));
  EXPECT_TRUE(content_key_equal(seen.back().key, content_key_from_bytes(String{})));
  scratch_end(scratch);
}

// Written in place, a file passes through states a reload may catch (empty,
// half written); the last note holds the last bytes.
TEST(ChangeJournal, InPlaceWritesEndWithANoteOfTheLastBytes) {
  std::string dir = make_temp_dir("journal");
  std::string path = dir + "/doc.zet";
  write_text_file(path, "version 0");
  load(path);
  u64 cursor = file_changes_cursor();
  ArenaMark scratch = scratch_begin();
  std::string last;
  for (int i = 1; i <= 50; ++i) {
    last = "version " + std::to_string(i) + std::string((size_t)(i * 997 % 20000), 'x');
    write_text_file(path, last);
  }
  std::string noted;
  u64 give_up = clock_us() + 10 * 1000 * 1000;
  while (noted != last && clock_us() < give_up) {
    FileChangeList changes = file_changes_wait(scratch.arena, &cursor, clock_us() + 100 * 1000);
    for (FileChange *change = changes.first; change; change = change->next) noted = std_of(content_get(change->key));
  }
  EXPECT_EQ(noted.size(), last.size());
  EXPECT_TRUE(noted == last);
  scratch_end(scratch);
}

// Names that change in a listed folder are noted without being read; a
// folder watched only because a file of it was asked for notes nothing of
// the names nobody asked for.
TEST(ChangeJournal, NotesNewNamesOfListedFoldersOnly) {
  std::string dir = make_temp_dir("journal");
  std::string listed = dir + "/docs";
  std::string other = dir + "/other";
  write_text_file(other + "/asked.txt", "asked");
  load(other + "/asked.txt");
  std::filesystem::create_directories(listed);
  folder_watch(str_of(listed));
  folder_watch(str_of(listed + "/"));  // the same folder: nothing more
  u64 cursor = file_changes_cursor();
  ArenaMark scratch = scratch_begin();
  write_text_file(other + "/unasked.txt", "not noted");
  std::filesystem::create_directories(listed + "/new folder");
  write_text_file(listed + "/new.zet", "new");
  std::vector<FileChange> seen;
  ASSERT_TRUE(wait_for_note(&cursor, scratch.arena, listed + "/new.zet", FileChangeName, &seen));
  bool folder_noted = false;
  for (const FileChange &change : seen) {
    EXPECT_NE(std_of(change.path), other + "/unasked.txt");
    folder_noted |= std_of(change.path) == listed + "/new folder" && change.kind == FileChangeName;
  }
  EXPECT_TRUE(folder_noted);
  EXPECT_EQ(file_load_count(str_of(listed + "/new.zet")), 0u);
  scratch_end(scratch);
}

// A cursor that the writers have lapped learns that it missed notes, and
// reads on from the oldest one kept.
TEST(ChangeJournal, LappedCursorIsToldItMissedNotes) {
  std::string dir = make_temp_dir("journal");
  std::string listed = dir + "/many";
  std::filesystem::create_directories(listed);
  folder_watch(str_of(listed));
  u64 cursor = file_changes_cursor();
  std::string last;
  for (int i = 0; i < 8000; ++i) {
    last = listed + "/a-long-enough-file-name-to-fill-the-journal-sooner-" + std::to_string(i) + ".txt";
    std::ofstream(last) << "x";
  }
  ArenaMark scratch = scratch_begin();
  u64 lapped = cursor;
  std::vector<FileChange> seen;
  ASSERT_TRUE(wait_for_note(&cursor, scratch.arena, last, FileChangeName, &seen));
  FileChangeList changes = file_changes_wait(scratch.arena, &lapped, clock_us());
  EXPECT_TRUE(changes.missed);
  EXPECT_GT(changes.count, 0u);
  scratch_end(scratch);
}
