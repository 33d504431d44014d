// Start-up lines of the real program for the option forms a user may type.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {
// Starts the built program with a string of arguments and checks its printed text and exit status,
// from the mode lines through odd input and site creation to the usage text. The helper passes the
// string unquoted into a shell command, so quotes inside the test data are read by the shell
// before the program sees its arguments. Without strict an aborted run still exits 0, so these
// tests recognise it by its closing "aborted" line and not by the status.
RunResult zetbuild(const std::string &arguments, const std::string &folder = "") {
  std::string command = (folder.empty() ? "" : "cd '" + folder + "' && ") + build_dir() + "/zetbuild " + arguments;
  return run_command(command);
}
}  // namespace

TEST(ZetbuildStartup, ModeLinesAndAbort) {
  // The expected text is the entire output, so a line left out matters as much as one printed:
  // "deploy dev_js" shows neither a mode line nor a js line. In the last case check_urls=yes turns
  // on no check although TRUE does, and ROOT_P does not count as root_p.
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
  // Gives 3000 separate arguments, from -x0=a, to -x2999=a, and about 28,900 characters in all.
  for (int i = 0; i < 3000; ++i) many += " -x" + std::to_string(i) + "=a,";
  // The single quotes are for the shell: '' arrives as one empty argument, and 'targ_p= ' as a key
  // whose value is one blank.
  const std::string cases[] = {
      "''", "-", "--", "'\xff\xfe\x80'", "'=\x01\x02'", "':::'", many, "'targ_p= ' root_p=", "'\"\"\"'",
  };
  for (const std::string &arguments : cases) {
    RunResult r = zetbuild(arguments);
    // A crash would end with another status and without the closing line, so both are checked. The
    // message is cut to 40 characters because of the very long case.
    EXPECT_EQ(r.exit_status, 0) << arguments.substr(0, 40);
    EXPECT_NE(r.output.find("  aborted"), std::string::npos) << arguments.substr(0, 40);
  }
}

// new_site=PATH makes a site and builds nothing; a second time the folder is
// refused and left as it was.
TEST(ZetbuildStartup, NewSiteMakesASiteOnceAndRefusesAFolderInUse) {
  std::string dir = make_temp_dir("new_site_option");
  std::string root = dir + "/mine";
  RunResult made = zetbuild("new_site=" + root);
  EXPECT_EQ(made.exit_status, 0) << made.output;
  // rfind with position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(made.output.rfind("  new site: " + root + " (", 0), 0u) << made.output;
  EXPECT_NE(made.output.find("targ_p=" + root + "/docs root_p=" + root + " highlight\n"), std::string::npos) << made.output;
  // The parsing line belongs to the summary of a build; its absence shows that nothing was built.
  EXPECT_EQ(made.output.find("ZET (parsing)"), std::string::npos) << made.output;
  EXPECT_TRUE(path_exists(root + "/html/shared/fonts/IconFont.woff2"));

  // One checksum per file in sorted order lets two states of the folder be compared as plain
  // strings; a file added, removed or changed makes them differ.
  std::string listing = run_command("cd '" + root + "' && find . -type f | sort | xargs md5sum").output;
  // targ_p and root_p are valid here, so a refusal that failed to end the run would go on to build
  // and alter the output.
  RunResult again = zetbuild("new_site=" + root + " targ_p=" + root + "/docs root_p=" + root);
  EXPECT_EQ(again.exit_status, 1);
  EXPECT_EQ(again.output, "  new_site: " + root + " is not empty; nothing was written.\n");
  EXPECT_EQ(run_command("cd '" + root + "' && find . -type f | sort | xargs md5sum").output, listing);

  // The build comes last because it writes pages into the folder, which would upset the comparison
  // of listings above.
  RunResult built = zetbuild("targ_p=" + root + "/docs root_p=" + root);
  EXPECT_EQ(built.exit_status, 0) << built.output;
  EXPECT_EQ(built.output.find("error"), std::string::npos) << built.output;
}

// "--help", "-h" or "help" alone prints the usage text and exits 0; any
// other argument list is read as before.
TEST(ZetbuildStartup, UsageTextForAHelpArgumentAlone) {
  std::string program = build_dir() + "/zetbuild";
  for (const char *help : {"--help", "-h", "help"}) {
    RunResult r = zetbuild(help);
    EXPECT_EQ(r.exit_status, 0) << help;
    EXPECT_EQ(r.output.rfind("usage: " + program + " targ_p=PATH root_p=PATH [option ...]\n", 0), 0u) << r.output;
    // The line break and two blanks tie each name to the start of its line, and the blank after it
    // ends the name, so "js" is not satisfied by the dev_js line.
    for (const char *option : {"\n  targ_p=PATH ", "\n  root_p=PATH ", "\n  deploy ", "\n  js ", "\n  dev_js ",
                               "\n  file_p_check ", "\n  check_urls ", "\n  wait_urls ", "\n  clean ", "\n  strict ",
                               "\n  new_site=PATH "}) {
      EXPECT_NE(r.output.find(option), std::string::npos) << help << ": " << option;
    }
    EXPECT_NE(r.output.find("examples:\n  " + program + " targ_p=docs root_p=.\n  " + program +
                            " targ_p=docs root_p=/srv/site deploy strict\n"),
              std::string::npos)
        << r.output;
  }
  // The same text as for a run with no arguments: a near miss of the help word has no effect at
  // all, and a second argument beside it turns the usage text off.
  const char *aborted = "  No root path provided, use 'root_p' argument\n  mode: local\n"
                        "  No file to parse provided, use 'targ_p' argument\n  aborted";
  for (const char *other : {"-help", "HELP", "help=", "help help", "--help root_p=", "h"}) {
    RunResult r = zetbuild(other);
    EXPECT_EQ(r.output, aborted) << other;
    EXPECT_EQ(r.exit_status, 0) << other;
  }
}
