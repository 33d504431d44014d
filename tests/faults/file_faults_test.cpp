// zetbuild against a hostile file system: the output folder filling up
// part-way, documents that vanish, loop or change during the run, odd
// documents and an absurd head template. Every run must end within its
// limit with its summary or a clear line, and every page is either written
// whole or named in a "could not write" line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "tests/faults/fault_site.h"

namespace {

std::string two_digits(int i) { return (i < 10 ? "0" : "") + std::to_string(i); }

// Paragraphs enough to give a page some kilobytes of its own.
std::vector<std::string> some_paragraphs(int count, const std::string &word) {
  std::vector<std::string> paragraphs;
  for (int i = 0; i < count; ++i) paragraphs.push_back("The " + word + " paragraph number " + std::to_string(i) + ".");
  return paragraphs;
}

unsigned long long folder_bytes(const std::string &folder) {
  RunResult r = run_command("du -sb --apparent-size '" + folder + "' | cut -f1");
  return std::stoull(r.output.empty() ? "0" : r.output);
}

}  // namespace

// The html folder is a small tmpfs (in a mount namespace of its own) that
// fills up part-way through the pages, or one mounted read-only: every page
// is whole or named in a line that says why, and none is left cut.
TEST(FileFaults, OutputFolderFullOrReadOnlyNamesEveryFileNotWritten) {
  if (run_command("unshare -m true").exit_status != 0) GTEST_SKIP() << "no mount namespaces here";
  struct Row {
    const char *name;
    bool read_only;  // else the tmpfs holds half the site
    const char *reason;
  };
  const Row rows[] = {{"disk_full", false, "No space left on device"}, {"read_only", true, "Read-only file system"}};
  for (const Row &row : rows) {
    FaultSite site(row.name);
    const int documents = 24;
    for (int i = 0; i < documents; ++i) {
      site.doc(two_digits(i) + ".zet", published_document("p/" + two_digits(i) + ".html", some_paragraphs(60, "full")));
    }
    // Reference run without limits; its files are what a whole page holds.
    BoundedRun reference = site.build();
    ASSERT_EQ(reference.exit_status, 0) << reference.output;
    unsigned long long total = folder_bytes(site.root + "/html");
    run_command("cp -a '" + site.root + "/html' '" + site.root + "/reference' && rm -rf '" + site.root +
                "/html/p' '" + site.root + "/html/index.html'");

    unsigned long long limit = (total / 2 + 4095) / 4096 * 4096;
    std::string html = site.root + "/html", script = site.root + "/limited.sh";
    std::string size = row.read_only ? "" : " -o size=" + std::to_string(limit);
    std::string read_only = row.read_only ? "mount -o remount,ro '" + html + "'\n" : "";
    write_text_file(script, "set -e\ncp -a '" + html + "' '" + site.root + "/templates'\n"
                            "mount -t tmpfs" + size + " tmpfs '" + html + "'\n"
                            "cp -a '" + site.root + "/templates/.' '" + html + "/'\n" + read_only + "set +e\n" +
                            site.build_command() + "\necho \"exit $?\"\nmkdir -p '" + site.root + "/after'\n"
                            "cp -a '" + html + "/.' '" + site.root + "/after/'\n");
    BoundedRun run = run_bounded("unshare -m sh '" + script + "'", 120);
    ASSERT_TRUE(contains(run.output, "exit 1")) << row.name << "\n" << run.output;
    ASSERT_TRUE(contains(run.output, "could not write")) << row.name << "\n" << run.output;
    // Every line that names a file says why.
    EXPECT_EQ(count_of(run.output, "  could not write "), count_of(run.output, std::string(" (") + row.reason + ")\n"))
        << row.name << "\n" << run.output;

    int written = 0;
    for (int i = 0; i < documents; ++i) {
      for (const std::string &name : {"p/" + two_digits(i) + ".html", "p/raw_" + two_digits(i) + ".html"}) {
        std::string after = site.read("after/" + name);
        bool whole = after == site.read("reference/" + name) && is_whole_page(after);
        bool named = contains(run.output, "  could not write " + html + "/" + name + " (" + row.reason + ")\n");
        EXPECT_NE(whole, named) << row.name << " " << name
                                << (whole ? " is whole and named" : " is neither whole nor named") << "\n"
                                << run.output;
        // A page that could not be written leaves no cut file behind.
        if (named) EXPECT_FALSE(path_exists(site.root + "/after/" + name)) << name << " was left cut";
        if (whole && name.find("raw_") == std::string::npos) ++written;
      }
    }
    EXPECT_TRUE(contains(run.output, "  HTML (production)  " + std::to_string(written) + " HTML files produced.\n"))
        << run.output;
    EXPECT_LT(written, documents);
    if (row.read_only) {
      EXPECT_EQ(written, 0);
      // The templates hold their bytes already: left as they are, no failure.
      EXPECT_TRUE(contains(run.output, "  could not write " + html + "/index.html (" + row.reason + ")\n"))
          << run.output;
    }
  }
}

// Documents listed by the walk but gone by their load: a large tree whose
// odd documents are deleted during the run. A document that is no longer
// there is no document: nothing to name, and the run succeeds.
TEST(FileFaults, DocumentsVanishingBeforeTheirLoad) {
  FaultSite tree("vanishing_tree");
  const int documents = 600;
  for (int i = 0; i < documents; ++i) {
    tree.doc("d" + std::to_string(i % 10) + "/" + std::to_string(i) + ".zet",
             published_document("t/" + std::to_string(i) + ".html", some_paragraphs(3, "tree")));
  }
  std::atomic<bool> done{false};
  std::thread deleter([&] {
    for (int i = 1; i < documents && !done; i += 2) {
      unlink((tree.root + "/docs/d" + std::to_string(i % 10) + "/" + std::to_string(i) + ".zet").c_str());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  BoundedRun racing = tree.build("", 120);
  done = true;
  deleter.join();
  EXPECT_EQ(racing.exit_status, 0) << racing.output;
  int present = 0;
  for (int i = 0; i < documents; ++i) {
    std::string page = "html/t/" + std::to_string(i) + ".html";
    if (i % 2 == 0) {
      EXPECT_TRUE(tree.has(page)) << page;
    }
    if (!tree.has(page)) continue;
    EXPECT_TRUE(is_whole_page(tree.read(page))) << page;
    ++present;
  }
  EXPECT_TRUE(contains(racing.output, "  HTML (production)  " + std::to_string(present) + " HTML files produced."))
      << racing.output;
}

// A folder named like a document is walked as a folder; links that round
// in a circle are documents that cannot be read: each is named, and the
// run fails.
TEST(FileFaults, FoldersNamedLikeDocumentsAndLinkCircles) {
  FaultSite site("odd_names");
  site.doc("x.zet/inner.zet", published_document("inner.html"));
  run_command("mkdir -p '" + site.root + "/docs/empty.zet'");
  site.doc("a.zet", published_document("a.html"));
  std::string docs = site.root + "/docs/";
  ASSERT_EQ(symlink("ping.zet", (docs + "pong.zet").c_str()), 0);
  ASSERT_EQ(symlink("pong.zet", (docs + "ping.zet").c_str()), 0);
  ASSERT_EQ(symlink("self.zet", (docs + "self.zet").c_str()), 0);
  BoundedRun run = site.build("", 60);
  EXPECT_EQ(run.exit_status, 1) << run.output;
  for (const char *name : {"ping.zet", "pong.zet", "self.zet"}) {
    EXPECT_TRUE(contains(run.output, "  could not read " + docs + name + " (Too many levels of symbolic links)\n"))
        << name << "\n" << run.output;
  }
  EXPECT_TRUE(contains(run.output, "  HTML (production)  2 HTML files produced.")) << run.output;
  EXPECT_TRUE(is_whole_page(site.read("html/inner.html")));
  EXPECT_TRUE(is_whole_page(site.read("html/a.html")));
}

// Folder links back up the tree, and folder links across it that lead
// round in a circle: the walk ends. Links back up are not followed, so each
// document is read once; a folder reached by links across the tree is read
// once for each way there.
TEST(FileFaults, FolderLinkLoopsEndTheWalk) {
  FaultSite site("link_loops");
  site.doc("a.zet", published_document("a.html"));
  site.doc("sub/b.zet", published_document("b.html"));
  std::string docs = site.root + "/docs/";
  ASSERT_EQ(symlink(".", (docs + "loop").c_str()), 0);
  ASSERT_EQ(symlink("..", (docs + "sub/up").c_str()), 0);
  BoundedRun run = site.build("", 30);
  EXPECT_EQ(run.exit_status, 0) << "124: the walk did not end\n" << run.output;
  EXPECT_TRUE(contains(run.output, build_summary(2, 2))) << run.output;

  FaultSite across("link_circles");
  across.doc("a/a.zet", published_document("a.html"));
  across.doc("b/b.zet", published_document("b.html"));
  docs = across.root + "/docs/";
  ASSERT_EQ(symlink("../b", (docs + "a/to_b").c_str()), 0);
  ASSERT_EQ(symlink("../b", (docs + "a/also_to_b").c_str()), 0);
  ASSERT_EQ(symlink("../a", (docs + "b/to_a").c_str()), 0);
  BoundedRun circle = across.build("", 30);
  EXPECT_EQ(circle.exit_status, 0) << "124: the walk did not end\n" << circle.output;
  EXPECT_TRUE(contains(circle.output, build_summary(5, 5))) << circle.output;
  EXPECT_TRUE(is_whole_page(across.read("html/a.html")));
  EXPECT_TRUE(is_whole_page(across.read("html/b.html")));
}

// A 0-byte document and a 50 MB document of zero bytes. The zero bytes are
// one run of stray bytes, reported once; the run must end, and in memory
// that stays within a small multiple of the input.
TEST(FileFaults, EmptyAndZeroByteDocuments) {
  FaultSite site("empty_docs");
  site.doc("empty.zet", "");
  site.doc("a.zet", published_document("a.html"));
  BoundedRun empty = site.build();
  EXPECT_EQ(empty.exit_status, 0) << empty.output;
  EXPECT_TRUE(contains(empty.output, build_summary(2, 1))) << empty.output;
  {
    std::ofstream out(site.root + "/docs/zeros.zet", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (int i = 0; i < 50; ++i) out << block;
  }
  BoundedRun run = site.build("", 150, "", 2048);
  std::string tail = run.output.substr(run.output.size() - std::min<size_t>(run.output.size(), 2000));
  EXPECT_EQ(run.exit_status, 0) << tail;
  EXPECT_TRUE(contains(run.output, build_summary(3, 1))) << tail;
  EXPECT_TRUE(is_whole_page(site.read("html/a.html")));
}

// 50 MB of two control bytes in turn, as a binary file given the
// extension by mistake would be: bytes that fit nowhere, reported as one
// run. The run must end, in memory that stays within a small multiple of
// the input.
TEST(FileFaults, BinaryDocument) {
  FaultSite site("binary_doc");
  site.doc("a.zet", published_document("a.html"));
  {
    std::ofstream out(site.root + "/docs/binary.zet", std::ios::binary);
    std::string block;
    for (int i = 0; i < (1 << 19); ++i) block += "\x01\x02";
    for (int i = 0; i < 50; ++i) out << block;
  }
  BoundedRun run = site.build("", 150, "", 2048);
  std::string tail = run.output.substr(run.output.size() - std::min<size_t>(run.output.size(), 2000));
  EXPECT_EQ(run.exit_status, 0) << tail;
  EXPECT_TRUE(contains(run.output, build_summary(2, 1))) << tail;
  EXPECT_TRUE(is_whole_page(site.read("html/a.html")));
}

// The document is rewritten, with another length, again and again while
// the run reads and parses it.
TEST(FileFaults, DocumentChangingWhileParsed) {
  FaultSite site("changing");
  std::string alpha = published_document("c.html", some_paragraphs(4000, "alpha"));
  std::string beta = published_document("c.html", some_paragraphs(1500, "beta"));
  site.doc("c.zet", alpha);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; !done; ++i) {
      std::ofstream out(site.root + "/docs/c.zet", std::ios::binary | std::ios::trunc);
      out << (i % 2 ? beta : alpha);
    }
  });
  BoundedRun run = site.build("", 120);
  done = true;
  writer.join();
  EXPECT_EQ(run.exit_status, 0) << run.output.substr(0, 2000);
  EXPECT_TRUE(contains(run.output, "  All done. program terminated.")) << run.output.substr(0, 2000);
  std::string page = site.read("html/c.html");
  if (!page.empty()) {
    EXPECT_TRUE(is_whole_page(page));
    EXPECT_TRUE(contains(page, "alpha paragraph") || contains(page, "beta paragraph"));
  }
}

// A head template of 10,000 nested elements.
TEST(FileFaults, DeeplyNestedHeadTemplate) {
  FaultSite site("deep_head");
  std::string head = "<head>";
  for (int i = 0; i < 10000; ++i) head += "<div>";
  for (int i = 0; i < 10000; ++i) head += "</div>";
  site.write("html/shared/html/default_head.html", head + "</head>\n");
  site.doc("a.zet", published_document("a.html"));
  BoundedRun run = site.build("", 120);
  EXPECT_EQ(run.exit_status, 0) << run.output.substr(0, 2000);
  EXPECT_TRUE(contains(run.output, build_summary(1, 1))) << run.output.substr(0, 2000);
  EXPECT_TRUE(is_whole_page(site.read("html/a.html")));
}

// ---- Files replaced in one step ----

namespace {

struct Stamp {
  ino_t inode = 0;
  long long modified_ns = 0;
  mode_t mode = 0;
  bool is_link = false;
};

Stamp stamp_of(const std::string &path) {
  Stamp stamp;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return stamp;
  stamp.inode = st.st_ino;
  stamp.modified_ns = (long long)st.st_mtim.tv_sec * 1000000000ll + st.st_mtim.tv_nsec;
  stamp.mode = st.st_mode & 07777;
  stamp.is_link = S_ISLNK(st.st_mode);
  return stamp;
}

std::string temporary_beside(const std::string &path) {
  size_t slash = path.rfind('/');
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".zet-tmp";
}

}  // namespace

// A stylesheet rewritten in place is replaced in one step: a run killed
// while it writes the new text leaves the author's file as it was (or the
// whole new text), never a cut one, and the next run clears what the
// killed run left beside it.
TEST(FileFaults, AKilledRunLeavesTheAuthorsFilesWhole) {
  FaultSite site("killed");
  std::string css;
  for (int i = 0; i < 400000; ++i) css += "p" + std::to_string(i) + "{background:url('/assets/" + std::to_string(i) + ".png')}\n";
  std::string path = site.root + "/html/shared/css/big.css";
  site.write("html/shared/css/big.css", css);
  site.doc("a.zet", published_document("a.html"));
  RunResult started = run_command("(" + site.build_command() + " > /dev/null 2>&1 & echo $!)");
  std::string pid = started.output.substr(0, started.output.find('\n'));
  ASSERT_FALSE(pid.empty());
  // The moment the run starts writing the stylesheet: its temporary file
  // appears, or the file itself changes.
  bool seen = false;
  for (int i = 0; i < 20000 && !seen; ++i) {
    struct stat st;
    seen = path_exists(temporary_beside(path)) || stat(path.c_str(), &st) != 0 || (size_t)st.st_size != css.size();
    if (!seen) usleep(500);
  }
  run_command("kill -9 " + pid);
  for (int i = 0; i < 1000 && run_command("kill -0 " + pid).exit_status == 0; ++i) usleep(10000);
  std::string after_kill = site.read("html/shared/css/big.css");
  BoundedRun finished = site.build();
  EXPECT_EQ(finished.exit_status, 0) << finished.output;
  std::string rewritten = site.read("html/shared/css/big.css");
  ASSERT_NE(rewritten, css);
  EXPECT_TRUE(after_kill == css || after_kill == rewritten) << "a cut stylesheet of " << after_kill.size() << " bytes";
  EXPECT_FALSE(path_exists(temporary_beside(path)));
  if (!seen) GTEST_SKIP() << "the run ended before it was seen writing the stylesheet";
}

// Temporary files a killed run left beside the files a run writes (pages,
// raw views, templates, stylesheets) are removed, whether the file they
// stand beside is written anew or left as it is.
TEST(FileFaults, LeftoverTemporaryFilesAreRemoved) {
  FaultSite site("leftovers");
  site.write("html/shared/css/site.css", "a{b:url('/x.png')}");
  site.doc("a.zet", published_document("a.html"));
  site.doc("b.zet", published_document("b.html"));
  ASSERT_EQ(site.build().exit_status, 0);
  site.doc("b.zet", published_document("b.html", {"Changed."}));
  std::vector<std::string> beside = {"html/a.html", "html/raw_a.html", "html/b.html", "html/index.html",
                                     "html/shared/html/default_head.html", "html/shared/html/default_menu.html",
                                     "html/shared/css/site.css"};
  for (const std::string &file : beside) write_text_file(temporary_beside(site.root + "/" + file), "cut");
  BoundedRun run = site.build();
  EXPECT_EQ(run.exit_status, 0) << run.output;
  for (const std::string &file : beside) {
    EXPECT_FALSE(path_exists(temporary_beside(site.root + "/" + file))) << file;
    EXPECT_TRUE(is_whole_page(site.read(file)) || file.find("shared") != std::string::npos) << file;
  }
  EXPECT_EQ(site.read("html/shared/css/site.css"), "a{b:url('file://" + site.root + "/html/x.png')}");
}

// A page or template that is a symbolic link is replaced at its target,
// the link staying a link; a replaced file keeps its permissions; a file
// whose bytes do not change is not touched at all.
TEST(FileFaults, ReplacedFilesKeepLinksAndPermissions) {
  FaultSite site("links_and_modes");
  site.doc("a.zet", published_document("a.html"));
  site.doc("b.zet", published_document("b.html"));
  ASSERT_EQ(site.build().exit_status, 0);
  std::string html = site.root + "/html/";
  run_command("mkdir -p '" + site.root + "/kept' && mv '" + html + "a.html' '" + site.root + "/kept/a.html' && ln -s '" +
              site.root + "/kept/a.html' '" + html + "a.html'");
  run_command("mv '" + html + "shared/html/default_menu.html' '" + site.root + "/kept/menu.html' && ln -s ../../../kept/menu.html '" +
              html + "shared/html/default_menu.html'");
  chmod((html + "b.html").c_str(), 0640);
  chmod((html + "shared/html/default_head.html").c_str(), 0600);
  std::string menu = site.read("kept/menu.html");
  Stamp raw_before = stamp_of(html + "raw_b.html"), head_before = stamp_of(html + "shared/html/default_head.html");
  site.doc("a.zet", published_document("a.html", {"Changed a."}));
  site.doc("b.zet", published_document("b.html", {"Changed b."}));
  BoundedRun run = site.build("deploy");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_TRUE(stamp_of(html + "a.html").is_link);
  EXPECT_TRUE(contains(site.read("kept/a.html"), "Changed a."));
  EXPECT_TRUE(stamp_of(html + "shared/html/default_menu.html").is_link);
  EXPECT_NE(site.read("kept/menu.html"), menu);  // rewritten for deploy mode
  EXPECT_TRUE(contains(site.read("html/b.html"), "Changed b."));
  EXPECT_EQ(stamp_of(html + "b.html").mode, 0640u);
  EXPECT_EQ(stamp_of(html + "shared/html/default_head.html").mode, 0600u);
  EXPECT_NE(stamp_of(html + "shared/html/default_head.html").inode, head_before.inode);
  EXPECT_NE(stamp_of(html + "raw_b.html").inode, raw_before.inode);

  // The same run again changes no byte: no file is touched.
  std::vector<std::string> files = {"kept/a.html", "html/raw_a.html", "html/b.html", "html/raw_b.html", "html/index.html",
                                    "html/shared/html/default_head.html", "kept/menu.html"};
  std::vector<Stamp> before;
  for (const std::string &file : files) before.push_back(stamp_of(site.root + "/" + file));
  EXPECT_EQ(site.build("deploy").exit_status, 0);
  for (size_t i = 0; i < files.size(); ++i) {
    Stamp after = stamp_of(site.root + "/" + files[i]);
    EXPECT_EQ(after.inode, before[i].inode) << files[i];
    EXPECT_EQ(after.modified_ns, before[i].modified_ns) << files[i];
  }
}
