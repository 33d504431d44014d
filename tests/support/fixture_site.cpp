/*
 * Lays out a site folder for a test and runs zetbuild on it, either to its end or in the
 * background. Both ways go through build_command, so they use the same target and root arguments.
 * A background run shares only a log file with the test: the child writes it, and wait_for,
 * started and port read it again from the start. Call port after started, since it looks once and
 * does not wait.
 */
#include "tests/support/fixture_site.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Keeps blanks and shell characters in a path from splitting the command. The path must not hold a
// single quote itself.
std::string quoted(const std::string &path) { return "'" + path + "'"; }

}  // namespace

FixtureFiles plain_fixture_files() {
  return FixtureFiles{"<head><meta charset=\"utf-8\"></head>\n", "<nav><ul><li><a href=\"/\">Home</a></li></ul></nav>\n",
                      "body{color:#111;}"};
}

FixtureFiles no_fixture_files() { return FixtureFiles{}; }

FixtureSite::FixtureSite(const char *tag, const FixtureFiles &files) {
  root = make_temp_dir(tag);
  // Made even when no document is written, because build_command names this folder as the default
  // target.
  run_command("mkdir -p " + quoted(root + "/docs"));
  if (!files.head_template.empty()) write("html/shared/html/default_head.html", files.head_template);
  if (!files.menu_template.empty()) write("html/shared/html/default_menu.html", files.menu_template);
  if (!files.site_css.empty()) write("shared/css/zet/css_zet.css", files.site_css);
}

void FixtureSite::write(const std::string &relative, const std::string &text) const {
  write_text_file(root + "/" + relative, text);
}

void FixtureSite::doc(const std::string &relative, const std::string &text) const { write("docs/" + relative, text); }

std::string FixtureSite::read(const std::string &relative) const { return read_text_file(root + "/" + relative); }

bool FixtureSite::has(const std::string &relative) const { return path_exists(root + "/" + relative); }

std::string FixtureSite::build_command(const std::string &options, const std::string &target) const {
  std::string targ = target.empty() ? root + "/docs" : target;
  return build_dir() + "/zetbuild targ_p=" + quoted(targ) + " root_p=" + quoted(root) + " " + options;
}

RunResult FixtureSite::build(const std::string &options, const std::string &environment,
                             const std::string &target) const {
  return run_command(environment + build_command(options, target));
}

BackgroundRun::BackgroundRun(const FixtureSite &site, const std::string &options, const std::string &environment) {
  log_ = site.root + "/run-output.txt";
  // Without this, wait_for could find its text in the log of a previous run on the same site.
  write_text_file(log_, "");  // not the output of an earlier run
  // With exec the shell is replaced by zetbuild, so pid_ is the program itself and stop signals
  // it, not a shell in front of it.
  std::string command = environment + " exec " + site.build_command(options) + " > '" + log_ + "' 2>&1";
  pid_ = fork();
  if (pid_ == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), (char *)0);
    // Reached only when the shell could not be started. _exit skips the exit handlers and static
    // destructors copied from the test process, which would otherwise delete its temporary
    // folders.
    _exit(127);
  }
}

BackgroundRun::~BackgroundRun() {
  // After stop, or a failed fork, pid_ is -1, and kill with -1 would signal every process the user
  // may signal.
  if (pid_ > 0) stop(SIGKILL);
}

std::string BackgroundRun::output() const { return read_text_file(log_); }

bool BackgroundRun::wait_for(const std::string &text) const {
  // 6000 tries with a pause of 10 ms make up the 60 seconds.
  for (int tries = 0; tries < 6000; ++tries) {
    if (output().find(text) != std::string::npos) return true;
    usleep(10 * 1000);
  }
  return false;
}

bool BackgroundRun::started() const { return wait_for("(Ctrl+C stops)\n"); }

u16 BackgroundRun::port() const {
  static const std::string kServing = "  serving http://127.0.0.1:";
  std::string text = output();
  size_t at = text.find(kServing);
  return at == std::string::npos ? 0 : (u16)atoi(text.c_str() + at + kServing.size());
}

int BackgroundRun::stop(int signal_number) {
  kill(pid_, signal_number);
  int status = 0;
  // Collects the ended child, so that no zombie is left and its status can be read.
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

