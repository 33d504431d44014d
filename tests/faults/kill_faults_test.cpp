// Runs killed at many moments: a first build into an empty html/ folder, a
// rebuild over a built tree whose every page changes, and serve in the
// middle of rebuilding everything. At the moment of the kill every file
// under html/ holds the bytes it had before the run or the bytes a whole
// run writes, or is not there yet; never a part of a page. Temporary files
// may stand beside them; the next run leaves none, and the tree a whole run
// leaves.
//
// The moments are fractions of the time an undisturbed run of the same
// kind takes on this machine, so they fall across the run under any load
// or instrumentation.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "platform/threads.h"
#include "tests/faults/fault_site.h"

namespace {

typedef std::map<std::string, std::string> Tree;

const double kMoments[] = {0.05, 0.15, 0.25, 0.35, 0.45, 0.55, 0.65, 0.75, 0.85, 0.95};

bool is_temporary_name(const std::string &path) {
  std::string name = path.substr(path.rfind('/') + 1);
  const std::string suffix = ".zet-tmp";
  return name.size() > suffix.size() + 1 && name[0] == '.' &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The files under html/ by path, temporary files left out (and counted).
Tree html_tree(const FaultSite &site, int *temporary_files = nullptr) {
  Tree all = tree_texts(site.root, "html"), tree;
  int temporary = 0;
  for (const auto &[path, text] : all) {
    if (is_temporary_name(path)) {
      ++temporary;
    } else {
      tree[path] = text;
    }
  }
  if (temporary_files) *temporary_files = temporary;
  return tree;
}

// Every file is as it was before or as a whole run leaves it; a file that
// was not there before may be missing. The first file that is neither.
std::string first_cut_file(const Tree &killed, const Tree &before, const Tree &after) {
  for (const auto &[path, text] : killed) {
    auto old = before.find(path), whole = after.find(path);
    bool as_before = old != before.end() && old->second == text;
    bool as_after = whole != after.end() && whole->second == text;
    if (!as_before && !as_after) {
      return path + " (" + std::to_string(text.size()) + " bytes" +
             (whole == after.end() ? ", no run writes it" : ", a whole run writes " + std::to_string(whole->second.size())) +
             ")";
    }
  }
  return "";
}

// The program started in the background (its environment settings first),
// its output in a file.
struct Background {
  pid_t pid = -1;
  std::string log;
  Background(const std::string &command, const std::string &log_path, const std::string &environment = "")
      : log(log_path) {
    std::string line = environment + "exec " + command + " > '" + log + "' 2>&1";
    pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", line.c_str(), (char *)0);
      _exit(127);
    }
  }
  ~Background() { kill_now(); }
  std::string output() const { return read_text_file(log); }
  bool wait_for(const std::string &text, int seconds = 120) const {
    for (int i = 0; i < seconds * 200; ++i) {
      if (output().find(text) != std::string::npos) return true;
      sleep_ms(5);
    }
    return false;
  }
  void kill_now() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

// A site big enough that every moment of a run falls among page writes:
// a few hundred documents of some kilobytes each, in a few folders.
void fill_site(const FaultSite &site) {
  for (int i = 0; i < 300; ++i) {
    std::vector<std::string> paragraphs;
    for (int p = 0; p < 40 + i % 40; ++p) {
      paragraphs.push_back("Paragraph " + std::to_string(p) + " of page " + std::to_string(i) +
                           " says something worth a line or two of text.");
    }
    std::string folder = "s" + std::to_string(i % 7);
    site.doc(folder + "/d" + std::to_string(i) + ".zet",
             published_document("pages/" + folder + "/d" + std::to_string(i) + ".html", paragraphs));
  }
}

void reset_html(const FaultSite &site, const std::string &saved) {
  run_command("rm -rf '" + site.root + "/html' && cp -a '" + saved + "' '" + site.root + "/html'");
}

void save_html(const FaultSite &site, const std::string &saved) {
  run_command("rm -rf '" + saved + "' && cp -a '" + site.root + "/html' '" + saved + "'");
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One run of the program to its end, for its time.
double timed_build(const FaultSite &site, const std::string &options) {
  auto start = std::chrono::steady_clock::now();
  BoundedRun run = site.build(options, 300);
  EXPECT_EQ(run.exit_status, 0) << run.output;
  return seconds_since(start);
}

// Kills a run of the program at each moment, starting from the saved html/
// folder each time, and checks the tree it leaves and the tree the next
// whole run leaves.
void kill_runs_at_moments(const FaultSite &site, const std::string &saved, const std::string &options,
                          const char *what) {
  reset_html(site, saved);
  Tree before = html_tree(site);
  double whole_run = timed_build(site, options);
  Tree after = html_tree(site);
  int killed_while_writing = 0;
  for (double moment : kMoments) {
    reset_html(site, saved);
    Background run(site.build_command(options), site.root + "/killed.txt");
    sleep_ms((u64)(moment * whole_run * 1000));
    run.kill_now();
    int temporary = 0;
    Tree killed = html_tree(site, &temporary);
    EXPECT_EQ(first_cut_file(killed, before, after), "") << what << ", killed at " << moment << " of the run";
    if (killed != before && killed != after) ++killed_while_writing;

    BoundedRun next = site.build(options, 300);
    EXPECT_EQ(next.exit_status, 0) << next.output;
    EXPECT_EQ(first_difference(html_tree(site, &temporary), after), "") << what << ", after a kill at " << moment;
    EXPECT_EQ(temporary, 0) << what << ": temporary files left after a kill at " << moment;
  }
  // Otherwise the run was too quick or too slow to be caught at its work.
  EXPECT_GT(killed_while_writing, 0) << what;
}

}  // namespace

TEST(KillFaults, AKilledFirstBuildLeavesNoCutPage) {
  FaultSite site("killed_first_build");
  fill_site(site);
  std::string empty = site.root + "/empty_html";
  save_html(site, empty);
  kill_runs_at_moments(site, empty, "", "first build");
}

TEST(KillFaults, AKilledRebuildLeavesNoCutPage) {
  FaultSite site("killed_rebuild");
  fill_site(site);
  ASSERT_EQ(site.build().exit_status, 0);
  std::string built = site.root + "/built_html";
  save_html(site, built);
  // Every page carries the site stylesheet: a new one changes them all.
  site.write("shared/css/zet/css_zet.css", "body{color:#222;background:#fefefe;}");
  kill_runs_at_moments(site, built, "", "rebuild");
}

// serve killed while it rebuilds everything after a stylesheet change.
TEST(KillFaults, AKilledServeLeavesNoCutPage) {
  FaultSite site("killed_serve");
  fill_site(site);
  ASSERT_EQ(site.build("deploy").exit_status, 0);
  std::string built = site.root + "/built_html";
  save_html(site, built);
  Tree before = html_tree(site);
  const std::string css = site.root + "/shared/css/zet/css_zet.css";
  const std::string old_css = read_text_file(css), new_css = "body{color:#222;background:#fefefe;}";
  std::string serve = site.build_command("serve port=0"), quiet = "export ZET_WATCH_QUIET_MS=5; ";

  // One undisturbed rebuild: its time, and the tree it leaves (which is a
  // whole deploy run's).
  double rebuild_seconds = 0;
  {
    Background server(serve, site.root + "/serve.txt", quiet);
    ASSERT_TRUE(server.wait_for("(Ctrl+C stops)\n")) << server.output();
    write_text_file(css, new_css);
    ASSERT_TRUE(server.wait_for("  rebuilt everything")) << server.output();
    std::smatch found;
    std::string output = server.output();
    ASSERT_TRUE(std::regex_search(output, found, std::regex("rebuilt everything.* in ([0-9.]+) ms")));
    rebuild_seconds = std::stod(found[1]) / 1000;
  }
  Tree after = html_tree(site);
  ASSERT_NE(first_difference(after, before), "");

  int killed_while_writing = 0;
  for (double moment : kMoments) {
    reset_html(site, built);
    write_text_file(css, old_css);
    Background server(serve, site.root + "/serve.txt", quiet);
    ASSERT_TRUE(server.wait_for("(Ctrl+C stops)\n")) << server.output();
    write_text_file(css, new_css);
    sleep_ms(5 + (u64)(moment * rebuild_seconds * 1000));
    server.kill_now();
    int temporary = 0;
    Tree killed = html_tree(site, &temporary);
    EXPECT_EQ(first_cut_file(killed, before, after), "") << "serve killed at " << moment << " of its rebuild";
    if (killed != before && killed != after) ++killed_while_writing;

    BoundedRun next = site.build("deploy", 300);
    EXPECT_EQ(next.exit_status, 0) << next.output;
    EXPECT_EQ(first_difference(html_tree(site, &temporary), after), "") << "after serve was killed at " << moment;
    EXPECT_EQ(temporary, 0) << "temporary files left after serve was killed at " << moment;
  }
  EXPECT_GT(killed_while_writing, 0);
}
