// The site kit as a reader meets it: the example site and a site made by
// new_site, built by the real program in local mode, then in deploy mode
// (served over HTTP on 127.0.0.1), in deploy mode with highlight, then in
// local mode again, and looked at in headless Chromium after each build.
// Screenshots of every build (and of the highlighted code blocks) are kept
// under build/screenshots/.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "site/new_site.h"
#include "tests/support/test_support.h"

namespace {

const char *kChromium = "/usr/bin/chromium";
const char *kChromedriver = "/usr/bin/chromedriver";

std::string python() { return path_exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

std::vector<std::string> lines_starting(const std::string &text, const std::string &prefix) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

std::string joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += line + "\n";
  return text;
}

RunResult build(const std::string &root, const std::string &options) {
  return run_command(build_dir() + "/zetbuild targ_p='" + root + "/docs' root_p='" + root + "' " + options);
}

RunResult look(const std::string &root, bool serve, const std::string &name, const std::string &pages) {
  return run_command(python() + " '" + source_dir() + "/tests/browser/look_site.py' " + (serve ? "--serve " : "") + "'" +
                     root + "' '" + build_dir() + "/screenshots' " + name + " " + pages);
}

// Builds the site four times (local, deploy, deploy with highlight, local)
// and looks at its pages after each build; every look must pass every
// check, and with highlight the first page's code is drawn in the kit's
// colours. lists and shown, when given, are what the look says of the first
// page's lists and of the code blocks shown as it opens.
void expect_kit_in_every_mode(const std::string &root, const std::string &name, const std::vector<std::string> &pages,
                              const std::string &lists = "", const std::string &shown = "") {
  std::string page_list;
  for (const std::string &page : pages) page_list += page + " ";
  struct Step {
    const char *mode;
    const char *options;
    bool deploy;
    bool highlight;
  };
  for (const Step &step : {Step{"local", "", false, false}, Step{"deploy", "deploy", true, false},
                           Step{"highlight", "deploy highlight", true, true}, Step{"local-again", "", false, false}}) {
    SCOPED_TRACE(step.mode);
    RunResult built = build(root, step.options);
    ASSERT_EQ(built.exit_status, 0) << built.output;
    ASSERT_EQ(built.output.find("error"), std::string::npos) << built.output;
    RunResult looked = look(root, step.deploy, name + "-" + step.mode, page_list);
    ASSERT_NE(looked.exit_status, 2) << "the browser could not be driven:\n" << looked.output;
    EXPECT_EQ(joined(lines_starting(looked.output, "FAIL ")), "");
    EXPECT_EQ(looked.exit_status, 0) << looked.output;
    // The fonts are checked on the first page, the rest on every page.
    EXPECT_EQ(lines_starting(looked.output, "ok font " + pages[0] + ": ").size(), 4u) << looked.output;
    EXPECT_EQ(lines_starting(looked.output, "ok check-boxes " + pages[0] + ": ").size(), 1u) << looked.output;
    EXPECT_EQ(lines_starting(looked.output, "ok strong " + pages[0] + ": ").size(), 1u) << looked.output;
    // At both sizes.
    EXPECT_EQ(lines_starting(looked.output, "ok code " + pages[0] + ": ").size(), step.highlight ? 2u : 0u)
        << looked.output;
    if (!lists.empty()) {
      EXPECT_EQ(joined(lines_starting(looked.output, "ok lists " + pages[0] + ": ")), "ok lists " + pages[0] + ": " + lists + "\n");
    }
    if (!shown.empty()) {
      EXPECT_EQ(joined(lines_starting(looked.output, "ok code-shown " + pages[0] + ": ")),
                "ok code-shown " + pages[0] + ": " + shown + "\n");
    }
    for (const std::string &page : pages) {
      EXPECT_EQ(lines_starting(looked.output, "ok icons " + page + ": ").size(), 1u) << page << "\n" << looked.output;
      EXPECT_EQ(lines_starting(looked.output, "ok screenshot ").size(), 2 * pages.size()) << looked.output;
    }
  }
}

class KitInBrowser : public testing::Test {
 protected:
  void SetUp() override {
    if (!path_exists(kChromium)) GTEST_SKIP() << kChromium << " is missing: install the Debian package chromium";
    if (!path_exists(kChromedriver)) {
      GTEST_SKIP() << kChromedriver << " is missing: install the Debian package chromium-driver";
    }
  }
};

}  // namespace

TEST_F(KitInBrowser, ExampleSiteInBothModes) {
  std::string root = make_temp_dir("kit_example") + "/site";
  run_command("cp -r '" + source_dir() + "/examples/site' '" + root + "'");
  expect_kit_in_every_mode(root, "example", {"notes/zet-tour.html", "index.html", "blog/first-post.html"});
}

TEST_F(KitInBrowser, NewSiteInBothModes) {
  std::string root = make_temp_dir("kit_new_site") + "/site";
  ArenaMark scratch = scratch_begin();
  NewSiteResult made = new_site(scratch.arena, str_of(root));
  scratch_end(scratch);
  ASSERT_EQ(made.status, NewSiteMade);
  // The first note holds a bullet list and a numbered list, and a code
  // block after a collapsible block, shown without a click.
  expect_kit_in_every_mode(root, "new-site", {"notes/first-note.html", "index.html"}, "1 bullet, 1 numbered", "4 of 4 shown");
}
