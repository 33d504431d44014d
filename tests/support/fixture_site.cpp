#include "tests/support/fixture_site.h"

namespace {

std::string quoted(const std::string &path) { return "'" + path + "'"; }

}  // namespace

FixtureFiles plain_fixture_files() {
  return FixtureFiles{"<head><meta charset=\"utf-8\"></head>\n", "<nav><ul><li><a href=\"/\">Home</a></li></ul></nav>\n",
                      "body{color:#111;}"};
}

FixtureFiles no_fixture_files() { return FixtureFiles{}; }

FixtureSite::FixtureSite(const char *tag, const FixtureFiles &files) {
  root = make_temp_dir(tag);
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
