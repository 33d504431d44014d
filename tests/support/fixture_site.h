// The one fixture site of the end-to-end tests: a site root in a fresh
// temporary folder, filled with the files a test names, and the zetbuild
// command line and run for it. zetpress tests use the folder and the file
// helpers alone.
#pragma once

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
