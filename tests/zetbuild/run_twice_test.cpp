// The build run called twice in one process, local and then deploy: every
// file it leaves is the one two runs of the program leave. A long-running
// rebuild loop depends on this: a run keeps nothing for the next.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/streaming.h"
#include "platform/threads.h"
#include "tests/support/fixture_site.h"
#include "zetbuild/build_run.h"

namespace {

const char *kDocument =
    "``\ntitle: A post\nauthor: Someone\noutput_path: \"blog/post.html\"\n``\nHeading\n  A paragraph with a "
    "\"/blog/other.html\" link.\nSecond\n  - one\n  - two\n";

std::string fresh_site(const char *tag) {
  FixtureSite site(tag, FixtureFiles{"<head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"css/extra.css\"></head>\n",
                                     "<nav><ul><li><a href=\"/\">Home</a></li><li><a href=\"blog/index.html\">Blog</a>"
                                     "</li></ul></nav>\n",
                                     "body{color:#111;}"});
  site.write("html/shared/css/site.css", "a{background:url('/assets/x.png')}");
  site.doc("post.zet", kDocument);
  site.doc("home.zet", "``\ntitle: Home\noutput_path: \"index.html\"\n``\nWelcome\n");
  return site.root;
}


void run_program(const std::string &root, const std::string &mode) {
  RunResult r = run_command(build_dir() + "/zetbuild targ_p='" + root + "/docs' root_p='" + root + "' " + mode);
  ASSERT_EQ(r.exit_status, 0) << r.output;
}

// The run reads files through the streaming service, which takes a file
// the previous run wrote anew once its change is seen; a second process
// reads it from the disk. Waits until the service holds what the disk does.
void wait_until_streamed(const std::vector<std::string> &paths) {
  for (const std::string &path : paths) {
    for (int tries = 0; tries < 2000; ++tries) {
      if (std_of(file_content(str_of(path))) == read_text_file(path)) break;
      sleep_ms(5);
    }
  }
}

int build_in_process(const std::string &root, const std::string &mode) {
  std::vector<std::string> arguments = {"zetbuild", "targ_p=" + root + "/docs", "root_p=" + root};
  if (!mode.empty()) arguments.push_back(mode);
  std::vector<char *> vector;
  for (std::string &argument : arguments) vector.push_back(argument.data());
  wait_until_streamed({root + "/html/shared/html/default_head.html", root + "/html/shared/html/default_menu.html",
                       root + "/html/shared/css/site.css"});
  ArenaMark scratch = scratch_begin();
  ArgTable table = read_arguments(scratch.arena, (int)vector.size(), vector.data());
  int status = build_run(&table);
  scratch_end(scratch);
  return status;
}

}  // namespace

TEST(BuildRunTwice, SecondRunInTheProcessMatchesASecondProcess) {
  std::string by_program = fresh_site("twice-program");
  std::string in_process = fresh_site("twice-process");
  run_program(by_program, "");
  std::map<std::string, std::string> program_local = tree_texts(by_program, "", ".zet");
  run_program(by_program, "deploy");
  std::map<std::string, std::string> program_deploy = tree_texts(by_program, "", ".zet");
  ASSERT_NE(program_local, program_deploy);

  EXPECT_EQ(build_in_process(in_process, ""), 0);
  EXPECT_EQ(first_difference(tree_texts(in_process, "", ".zet"), program_local), "");
  EXPECT_EQ(build_in_process(in_process, "deploy"), 0);
  EXPECT_EQ(first_difference(tree_texts(in_process, "", ".zet"), program_deploy), "");
}
