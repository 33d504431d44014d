// Documents and folders that exist but cannot be read: each is named on a
// line with the system's reason, the run fails, the other pages are written
// and html/index.html stays as it was (the run cannot know the whole site,
// so the home page is not replaced by a page that lists only part of it).
//
// Links that lead nowhere or round in a circle cannot be read by anyone.
// Permissions stop root only without its right to override them: as root,
// the program runs with that right dropped (setpriv), as an author's own
// account would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/faults/fault_site.h"

namespace {

struct FileStamp {
  ino_t inode = 0;
  long long modified_ns = 0;
};

FileStamp file_stamp(const std::string &path) {
  FileStamp stamp;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return stamp;
  stamp.inode = st.st_ino;
  stamp.modified_ns = (long long)st.st_mtim.tv_sec * 1000000000ll + st.st_mtim.tv_nsec;
  return stamp;
}

// A home document, a page in a folder and one beside it; built once, then
// the pages' documents changed so that a run that writes them shows it.
struct ReadFaultSite : FaultSite {
  explicit ReadFaultSite(const char *tag) : FaultSite(tag) {
    doc("home.zet", published_document("index.html", {"Home text."}));
    doc("a.zet", published_document("a.html", {"First a."}));
    doc("notes/b.zet", published_document("notes/b.html", {"First b."}));
  }
  void change_pages() const {
    doc("a.zet", published_document("a.html", {"Second a."}));
    doc("notes/b.zet", published_document("notes/b.html", {"Second b."}));
  }
};

// What every unreadable run must show: the line, exit status 1, the
// index page untouched, the other pages written, and no stale page taken
// away by clean.
void expect_named_and_index_kept(const ReadFaultSite &site, const BoundedRun &run, const std::string &line,
                                 const std::string &before, FileStamp stamp, bool b_written, const char *name) {
  EXPECT_EQ(run.exit_status, 1) << name << "\n" << run.output;
  EXPECT_TRUE(contains(run.output, line)) << name << "\n" << run.output;
  EXPECT_TRUE(contains(run.output, "  index page left as it was: " + site.root + "/html/index.html\n"))
      << name << "\n" << run.output;
  EXPECT_TRUE(contains(run.output, "  clean: a run that could not read every document removes nothing and keeps the "
                                   "manifest.\n"))
      << name << "\n" << run.output;
  EXPECT_EQ(site.read("html/index.html"), before) << name;
  FileStamp after = file_stamp(site.root + "/html/index.html");
  EXPECT_EQ(after.inode, stamp.inode) << name;
  EXPECT_EQ(after.modified_ns, stamp.modified_ns) << name;
  EXPECT_TRUE(contains(site.read("html/a.html"), "Second a.")) << name;
  EXPECT_EQ(contains(site.read("html/notes/b.html"), "Second b."), b_written) << name;
  EXPECT_TRUE(site.has("html/notes/b.html")) << name << ": clean removed the page of a document it could not read";
}

// The prefix that runs the program without root's right to read anything;
// empty for any other user. "-" when it cannot be had here.
std::string without_read_override() {
  if (geteuid() != 0) return "";
  std::string dir = make_temp_dir("setpriv_probe");
  write_text_file(dir + "/locked", "x");
  chmod((dir + "/locked").c_str(), 0);
  std::string prefix = "setpriv --bounding-set=-dac_override,-dac_read_search -- ";
  RunResult probe = run_command(prefix + "cat '" + dir + "/locked'");
  return probe.exit_status != 0 && probe.output.find("Permission denied") != std::string::npos ? prefix : "-";
}

}  // namespace

// A home document replaced by a link to nothing, and a document that is a
// link to itself.
TEST(ReadFaults, DocumentLinksThatLeadNowhereAreNamed) {
  struct Case {
    const char *name;
    const char *document;  // replaced by a link
    const char *target;
    const char *reason;
  };
  const Case cases[] = {
      {"home document linking nowhere", "home.zet", "moved-away.zet", "No such file or directory"},
      {"document linking to itself", "notes/b.zet", "b.zet", "Too many levels of symbolic links"},
  };
  for (const Case &c : cases) {
    ReadFaultSite site("read_links");
    ASSERT_EQ(site.build("clean").exit_status, 0);
    std::string index = site.read("html/index.html");
    FileStamp stamp = file_stamp(site.root + "/html/index.html");
    site.change_pages();
    std::string document = site.root + "/docs/" + c.document;
    unlink(document.c_str());
    ASSERT_EQ(symlink(c.target, document.c_str()), 0);
    BoundedRun run = site.build("clean");
    std::string line = "  could not read " + document + " (" + c.reason + ")\n";
    bool b_written = std::string(c.document) != "notes/b.zet";
    expect_named_and_index_kept(site, run, line, index, stamp, b_written, c.name);
    // Counted as processed, with no page.
    EXPECT_TRUE(contains(run.output, "  ZET (parsing):    3 files processed.\n  HTML (production)  2 HTML files produced.\n"))
        << c.name << "\n" << run.output;
  }
}

// A folder of documents, the home document, and the target folder itself
// without read permission.
TEST(ReadFaults, DocumentsAndFoldersWithoutPermissionAreNamed) {
  std::string prefix = without_read_override();
  if (prefix == "-") GTEST_SKIP() << "root's right to read anything cannot be dropped here (setpriv)";
  struct Case {
    const char *name;
    const char *locked;  // under docs/; empty: docs/ itself
    bool b_written;
    const char *summary;
  };
  const Case cases[] = {
      {"a folder", "notes", false, "  ZET (parsing):    2 files processed.\n  HTML (production)  2 HTML files produced.\n"},
      {"the home document", "home.zet", true,
       "  ZET (parsing):    3 files processed.\n  HTML (production)  2 HTML files produced.\n"},
      {"the target folder", "", false, "  ZET (parsing):    0 files processed.\n  HTML (production)  0 HTML files produced.\n"},
  };
  for (const Case &c : cases) {
    ReadFaultSite site("read_permissions");
    ASSERT_EQ(site.build("clean").exit_status, 0);
    std::string index = site.read("html/index.html");
    FileStamp stamp = file_stamp(site.root + "/html/index.html");
    site.change_pages();
    std::string locked = site.root + "/docs" + (*c.locked ? std::string("/") + c.locked : "");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    BoundedRun run = site.build("clean", 60, prefix);
    chmod(locked.c_str(), *c.locked && std::string(c.locked).find(".zet") != std::string::npos ? 0644 : 0755);
    if (!*c.locked) {
      // Nothing could be read: no page was written either.
      EXPECT_EQ(run.exit_status, 1) << run.output;
      EXPECT_TRUE(contains(run.output, "  could not read " + locked + " (Permission denied)\n")) << run.output;
      EXPECT_EQ(site.read("html/index.html"), index);
      EXPECT_EQ(file_stamp(site.root + "/html/index.html").modified_ns, stamp.modified_ns);
      EXPECT_TRUE(contains(site.read("html/a.html"), "First a."));
    } else {
      expect_named_and_index_kept(site, run, "  could not read " + locked + " (Permission denied)\n", index, stamp,
                                  c.b_written, c.name);
    }
    EXPECT_TRUE(contains(run.output, c.summary)) << c.name << "\n" << run.output;
  }
}
