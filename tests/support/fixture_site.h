// The one fixture site of the end-to-end tests: a site root in a fresh
// temporary folder, filled with the files a test names, and the zetbuild
// command line and run for it. zetpress tests use the folder and the file
// helpers alone.
#pragma once

#include <signal.h>

#include <string>

#include "tests/support/test_support.h"

// The site files a zetbuild fixture starts with; an empty text leaves the
// file out.
struct FixtureFiles {
  std::string head_template;  // html/shared/html/default_head.html
  std::string menu_template;  // html/shared/html/default_menu.html
  std::string site_css;       // shared/css/zet/css_zet.css
};

// A head with a charset, a menu with one link home, a small author stylesheet.
FixtureFiles plain_fixture_files();
// Nothing: a bare folder.
FixtureFiles no_fixture_files();

struct FixtureSite {
  std::string root;  // without a trailing slash

  // A fresh folder named after the tag, with a "docs" folder and the files.
  explicit FixtureSite(const char *tag, const FixtureFiles &files = plain_fixture_files());
  void write(const std::string &relative, const std::string &text) const;
  // A document under docs/.
  void doc(const std::string &relative, const std::string &text) const;
  std::string read(const std::string &relative) const;
  bool has(const std::string &relative) const;
  // zetbuild on the docs folder (or the given target) with this site root.
  std::string build_command(const std::string &options = "", const std::string &target = "") const;
  RunResult build(const std::string &options = "", const std::string &environment = "",
                  const std::string &target = "") const;
};

// zetbuild with watch or serve on a fixture site, in the background, its
// output in a file under the site root; killed if still running when the
// record goes.
class BackgroundRun {
 public:
  // environment: settings put before the command ("NAME=value ...").
  BackgroundRun(const FixtureSite &site, const std::string &options, const std::string &environment = "");
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun &) = delete;
  BackgroundRun &operator=(const BackgroundRun &) = delete;
  std::string output() const;
  // Polls the output until the text shows up; false after 60 s.
  bool wait_for(const std::string &text) const;
  // The start-up run is over: its "(Ctrl+C stops)" line is out.
  bool started() const;
  // The port of serve's "  serving http://127.0.0.1:PORT/" line; 0 without one.
  u16 port() const;
  // Sends the signal and waits for the program: its exit status, -1 when a
  // signal ended it.
  int stop(int signal_number = SIGINT);

 private:
  int pid_ = -1;
  std::string log_;
};

