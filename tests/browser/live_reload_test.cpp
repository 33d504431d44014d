// The live-reload script in headless Chromium, against a real preview
// server that tests/browser/live_reload.py drives as a rebuild loop would.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(LiveReloadInBrowser, PagesReloadAndShowErrors) {
  if (!path_exists("/usr/bin/chromium")) GTEST_SKIP() << "install the Debian package chromium";
  if (!path_exists("/usr/bin/chromedriver")) GTEST_SKIP() << "install the Debian package chromium-driver";
  std::string screenshot = build_dir() + "/browser/live_reload_errors.png";
  RunResult run = run_command("python3 '" + source_dir() + "/tests/browser/live_reload.py' '" + build_dir() +
                              "/tests/browser/live_reload_server' '" + screenshot + "'");
  // Status 2 means that the script could not drive the browser. The test ends here then, since the
  // checks below would only repeat that failure.
  ASSERT_NE(run.exit_status, 2) << "the browser could not be driven:\n" << run.output;
  std::string failures;
  for (const std::string &line : lines_of(run.output)) {
    // The FAIL lines are gathered so that one comparison with an empty string prints them
    // together.
    if (line.rfind("FAIL ", 0) == 0) failures += line + "\n";
  }
  EXPECT_EQ(failures, "");
  for (const char *check : {"reload-for-this-page", "no-reload-for-another-page", "errors-shown", "errors-as-text",
                            "errors-not-markup", "errors-cleared", "errors-after-reload", "reload-for-every-page",
                            "reload-after-restart", "page-without-extension-served",
                            "reload-for-page-without-extension"}) {
    // Each name must be reported as passed, so a script that ends early without a FAIL line still
    // fails the test. The line end in the pattern keeps a longer name that starts the same from
    // counting.
    EXPECT_NE(run.output.find(std::string("ok ") + check + "\n"), std::string::npos) << check << "\n" << run.output;
  }
  EXPECT_EQ(run.exit_status, 0) << run.output;
  std::string png = read_text_file(screenshot);
  // These are the eight bytes that open a PNG file. A shorter file gives a shorter substring,
  // which fails the comparison without throwing.
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << screenshot;
  std::cout << "Screenshot: " << screenshot << "\n";
}
