// Renderer golden files: every tests/site/golden/NAME.zet beside the HTML
// fragment the renderer must write for it, NAME.html. A name that starts
// with "earlier-" is rendered in zetpress's earlier layout. The document is
// parsed without checks, rendered from page number 0 into an empty div
// under the site root "/srv/site/", and compared byte for byte. A fragment
// is kept one element per line: a line feed stands before every "<" but the
// first (a "<" of the HTML is always a tag's), so a change shows as the
// lines of the elements it touches; a failure names the first line that
// differs. ZET_GOLDEN_WRITE=1 writes the fragments instead (for a new file,
// or after a deliberate change: review the difference before committing
// it). The "example-" files are the example site's documents.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "tests/site/render_test_support.h"

namespace {

std::string golden_dir() { return source_dir() + "/tests/site/golden/"; }

std::vector<std::string> golden_names() {
  std::vector<std::string> names;
  DIR *dir = opendir(golden_dir().c_str());
  if (!dir) return names;
  for (dirent *entry = readdir(dir); entry; entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".zet") == 0) names.push_back(name.substr(0, name.size() - 4));
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string rendered(const std::string &name, const std::string &source) {
  use_site("/srv/site/");
  bool earlier = name.rfind("earlier-", 0) == 0;
  ParseOptions options = {};
  // zetpress's form of the language.
  options.ignore_toc_key = earlier;
  options.keep_angles_in_code = earlier;
  options.add_toc_and_footnote_lists = earlier;
  ParseResult document = parse_zet(source, &options);
  HtmlNode *container = new_container();
  RenderOptions layout = {earlier ? (u32)RenderLayoutEarlier : (u32)RenderLayoutCurrent};
  render_nodes(test_page(), document.root, &document, container, 0, 0, html_nil(), &layout);
  return content_html_of(render_test_arena(), container);
}

// The fragment with a line feed before every tag but the first: the bytes
// come back by taking one line feed away before each "<".
std::string one_element_per_line(const std::string &html) {
  std::string lines;
  for (size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '<' && i > 0) lines += '\n';
    lines += html[i];
  }
  return lines;
}

// "" when equal; else where they part and the next bytes of each.
std::string first_difference(const std::string &got, const std::string &expected) {
  if (got == expected) return "";
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  size_t line = 1 + std::count(expected.begin(), expected.begin() + at, '\n');
  return "first difference at byte " + std::to_string(at) + " (line " + std::to_string(line) + "):\n  expected: \"" +
         expected.substr(at, 80) + "\"\n  rendered: \"" + got.substr(at, 80) + "\"";
}

}  // namespace

TEST(RendererGolden, EveryFileRendersAsItsFragment) {
  std::vector<std::string> names = golden_names();
  ASSERT_FALSE(names.empty()) << "no golden files in " << golden_dir();
  bool write = getenv("ZET_GOLDEN_WRITE") != nullptr;
  for (const std::string &name : names) {
    std::string html = one_element_per_line(rendered(name, read_text_file(golden_dir() + name + ".zet")));
    std::string path = golden_dir() + name + ".html";
    if (write) {
      write_text_file(path, html + "\n");
      continue;
    }
    ASSERT_TRUE(path_exists(path)) << path << " is missing: run with ZET_GOLDEN_WRITE=1 and review it";
    std::string expected = read_text_file(path);
    if (!expected.empty() && expected.back() == '\n') expected.pop_back();
    EXPECT_EQ(first_difference(html, expected), "") << name;
  }
}
