// Start-up lines of the real program for the option forms a user may type.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {
RunResult zetbuild(const std::string &arguments, const std::string &folder = "") {
  std::string command = (folder.empty() ? "" : "cd '" + folder + "' && ") + build_dir() + "/zetbuild " + arguments;
  return run_command(command);
}
}  // namespace

TEST(ZetbuildStartup, ModeLinesAndAbort) {
  struct Case {
    const char *arguments;
    const char *output;
  } cases[] = {
      {"", "  No root path provided, use 'root_p' argument\n  mode: local\n"
           "  No file to parse provided, use 'targ_p' argument\n  aborted"},
      {"root_p=/srv/site", "  mode: local\n  No file to parse provided, use 'targ_p' argument\n  aborted"},
      {"targ_p=/srv/a.zet", "  No root path provided, use 'root_p' argument\n  mode: local\n  aborted"},
      {"deploy file_p_check", "  No root path provided, use 'root_p' argument\n"
                              "  No file to parse provided, use 'targ_p' argument\n  aborted"},
      {"deploy file_p_check check_urls", "  No root path provided, use 'root_p' argument\n  check mode:[http]\n"
                                         "  No file to parse provided, use 'targ_p' argument\n  aborted"},
      {"dev_js", "  No root path provided, use 'root_p' argument\n  mode: local\n  js: [dev]\n"
                 "  No file to parse provided, use 'targ_p' argument\n  aborted"},
      {"js dev_js", "  No root path provided, use 'root_p' argument\n  mode: local\n  js: [dev]\n"
                    "  No file to parse provided, use 'targ_p' argument\n  aborted"},
      {"--js", "  No root path provided, use 'root_p' argument\n  mode: local\n  js: [prod]\n"
               "  No file to parse provided, use 'targ_p' argument\n  aborted"},
      {"deploy dev_js", "  No root path provided, use 'root_p' argument\n"
                        "  No file to parse provided, use 'targ_p' argument\n  aborted"},
      {"file_p_check check_urls=TRUE", "  No root path provided, use 'root_p' argument\n  mode: local\n"
                                       "  check mode:[file][http]\n"
                                       "  No file to parse provided, use 'targ_p' argument\n  aborted"},
      {"check_urls=yes ROOT_P=/x", "  No root path provided, use 'root_p' argument\n  mode: local\n"
                                   "  No file to parse provided, use 'targ_p' argument\n  aborted"},
  };
  for (const Case &c : cases) {
    RunResult r = zetbuild(c.arguments);
    EXPECT_EQ(r.output, c.output) << c.arguments;
    EXPECT_EQ(r.exit_status, 0) << c.arguments;
  }
}

TEST(ZetbuildStartup, BadArgumentsNeverCrash) {
  std::string many;
  for (int i = 0; i < 3000; ++i) many += " -x" + std::to_string(i) + "=a,";
  const std::string cases[] = {
      "''", "-", "--", "'\xff\xfe\x80'", "'=\x01\x02'", "':::'", many, "'targ_p= ' root_p=", "'\"\"\"'",
  };
  for (const std::string &arguments : cases) {
    RunResult r = zetbuild(arguments);
    EXPECT_EQ(r.exit_status, 0) << arguments.substr(0, 40);
    EXPECT_NE(r.output.find("  aborted"), std::string::npos) << arguments.substr(0, 40);
  }
}
