// zetbuild serve in headless Chromium: tests/browser/serve_site.py runs the
// program on a small site and plays an author saving documents.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/test_support.h"

TEST(ServeInBrowser, SavedDocumentsReachTheOpenPages) {
  if (!path_exists("/usr/bin/chromium")) GTEST_SKIP() << "install the Debian package chromium";
  if (!path_exists("/usr/bin/chromedriver")) GTEST_SKIP() << "install the Debian package chromium-driver";
  std::string screenshot = build_dir() + "/browser/serve_errors.png";
  // The single quotes keep a path with spaces in one piece when the shell splits the command.
  RunResult run = run_command("python3 '" + source_dir() + "/tests/browser/serve_site.py' '" + build_dir() +
                              "/zetbuild' '" + screenshot + "'");
  // A browser that could not be driven ends the test here, apart from the failures of single
  // checks.
  ASSERT_NE(run.exit_status, 2) << "the browser could not be driven:\n" << run.output;
  std::string failures;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("FAIL ", 0) == 0) failures += line + "\n";
  }
  EXPECT_EQ(failures, "");
  for (const char *check : {"page-served", "edited-paragraph-shown", "new-document-in-index", "error-shown",
                            "error-located", "error-cleared", "old-page-removed", "old-page-not-served",
                            "new-page-served", "404-page-shown-desktop", "404-page-shown-phone",
                            "page-without-extension-shown", "stopped-with-status-0", "last-line"}) {
    // A check that was never reached prints neither ok nor FAIL, so its absence is what fails
    // here. The whole output is shown with it, to tell how far the script came.
    EXPECT_NE(run.output.find(std::string("ok ") + check + "\n"), std::string::npos) << check << "\n" << run.output;
  }
  // This also catches a script that fails after its last check.
  EXPECT_EQ(run.exit_status, 0) << run.output;
  std::cout << "Screenshot: " << screenshot << "\n";
}
