// The head and menu templates through the real program: what a run writes
// back into them, when it leaves them as the author wrote them, and what
// the pages get from them.
#include <gtest/gtest.h>

#include <stdio.h>

#include <map>
#include <vector>

#include "tests/support/fixture_site.h"

namespace {

const char *kHeadPath = "html/shared/html/default_head.html";
const char *kMenuPath = "html/shared/html/default_menu.html";

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

std::string head_of(const std::string &page) {
  size_t start = page.find("<head>"), end = page.find("</head>");
  return start == std::string::npos || end == std::string::npos ? "" : page.substr(start, end - start);
}

// A site with one document published to a.html.
struct Site : FixtureSite {
  Site(const char *tag, const FixtureFiles &files) : FixtureSite(tag, files) {
    doc("a.zet", "``\ntitle: A\noutput_path: \"a.html\"\n``\nHeading\n  Text.\n");
  }
};

}  // namespace

// A template whose tags have errors may have lost part of itself in the
// parse (an HTML comment, a list item without its closing tag): the file is
// never rewritten from it. The run names it, fails, and its pages still get
// the template as it was read and rewritten in memory.
TEST(TemplateFiles, TemplatesWithTagErrorsAreLeftAsWritten) {
  struct Case {
    const char *name;
    bool head;  // else the menu
    const char *text;
    const char *reason;
    const char *in_pages;  // what the pages get from the rewrite
  } cases[] = {
      {"a comment in the menu", false,
       "<nav>\n<!-- drafts go here -->\n<ul><li><a href=\"/\">Home</a></li><li><a href=\"blog/index.html\">Blog</a></li>"
       "</ul>\n</nav>\n",
       "an HTML comment is a tag error", "/blog/index.html\" >Blog</a>"},
      {"a menu item without its closing tag", false,
       "<nav><ul><li><a href=\"/\">Home</a><li><a href=\"/blog/\">Blog</a></li></ul></nav>\n", "its tags have errors",
       "<nav id=\"menu\" >"},
      {"a comment in the head", true,
       "<head>\n<!-- fonts first -->\n<meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"css/extra.css\"></head>\n",
       "an HTML comment is a tag error", "/css/extra.css\" >"},
      {"a head element closed by another name", true,
       "<head><meta charset=\"utf-8\"><title>Site</titel><link rel=\"stylesheet\" href=\"css/extra.css\"></head>\n",
       "its tags have errors", "Figtree_variable.woff2"},
  };
  for (const Case &c : cases) {
    FixtureFiles files = plain_fixture_files();
    (c.head ? files.head_template : files.menu_template) = c.text;
    Site site("template_errors", files);
    std::string path = c.head ? kHeadPath : kMenuPath;
    std::string other = c.head ? kMenuPath : kHeadPath;
    for (const char *options : {"deploy", ""}) {
      RunResult r = site.build(options);
      EXPECT_EQ(r.exit_status, 1) << c.name << "\n" << r.output;
      EXPECT_TRUE(contains(r.output, "  left as written, " + std::string(c.reason) + ": " + site.root + "/" + path + "\n"))
          << c.name << "\n" << r.output;
      EXPECT_EQ(site.read(path), c.text) << c.name;
      // The other template is rewritten as usual.
      EXPECT_TRUE(contains(site.read(other), c.head ? "id=\"menu\"" : "<style class=\"internal\" >")) << c.name;
      EXPECT_TRUE(contains(site.read("html/a.html"), c.in_pages)) << c.name << " " << options;
      EXPECT_TRUE(site.has("html/index.html")) << c.name;
    }
  }
}

// A head template without any element (blanks, loose text, a comment) is
// reported like an empty one and left as it is; the pages get the
// generated head.
TEST(TemplateFiles, HeadTemplateWithoutElementsIsReportedAsEmpty) {
  for (const char *text : {"\n\n", "  \t\n", "just a note\n", "<!-- head comes later -->\n"}) {
    FixtureFiles files = plain_fixture_files();
    files.head_template = text;
    Site site("head_without_elements", files);
    RunResult r = site.build();
    EXPECT_EQ(r.exit_status, 1) << text << r.output;
    EXPECT_TRUE(contains(r.output, "  missing or empty template: " + site.root + "/" + kHeadPath + "\n")) << text << r.output;
    EXPECT_FALSE(contains(r.output, "left as written")) << text << r.output;
    EXPECT_EQ(site.read(kHeadPath), text);
    std::string head = head_of(site.read("html/a.html"));
    EXPECT_EQ(head.rfind("<head><meta charset=\"utf-8\" >", 0), 0u) << head.substr(0, 200);
    EXPECT_TRUE(contains(head, "<style class=\"internal\" >")) << text;
  }
}

// Unquoted values run to the next blank or ">", and values hold the quotes
// of the other kind; the rewritten templates read back as they were
// written, so a second run changes nothing.
TEST(TemplateFiles, AttributeValuesSurviveTheRewrite) {
  FixtureFiles files = plain_fixture_files();
  files.head_template =
      "<head><meta charset=utf-8><link rel=stylesheet href=css/extra.css title='the \"main\" one'>"
      "<meta name=description content=\"Caf\xc3\xa9 notes, 'mostly' short\"></head>\n";
  files.menu_template = "<nav><ul><li><a href=/about.html>About</a></li><li><a href=/ title=\xc3\xa9t\xc3\xa9>Home</a></li></ul></nav>\n";
  Site site("template_values", files);
  RunResult r = site.build("deploy");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  std::string head = site.read(kHeadPath), menu = site.read(kMenuPath);
  EXPECT_TRUE(contains(head, "<link rel=\"stylesheet\"  title=\"the &quot;main&quot; one\"  href=\"/css/extra.css\" >")) << head;
  EXPECT_TRUE(contains(head, "content=\"Caf\xc3\xa9 notes, 'mostly' short\"")) << head;
  // (A re-addressed link is set anew, so it comes last.)
  EXPECT_EQ(menu, "<nav id=\"menu\" ><ul><li><a href=\"/about.html\" >About</a></li><li><a title=\"\xc3\xa9t\xc3\xa9\"  "
                  "href=\"/index.html\" >Home</a></li></ul></nav>");
  std::string page = site.read("html/a.html");
  EXPECT_TRUE(contains(page, "<a href=\"/about.html\" >About</a>")) << page;
  site.build("deploy");
  EXPECT_EQ(site.read(kHeadPath), head);
  EXPECT_EQ(site.read(kMenuPath), menu);
  EXPECT_EQ(site.read("html/a.html"), page);
}

// A browser looks for the encoding only in the first 1024 bytes: every page
// starts its head with it, however long the site root makes the generated
// links before it. The template keeps the author's order.
TEST(TemplateFiles, EveryPageDeclaresItsEncodingFirst) {
  std::string long_tag = "encoding_" + std::string(180, 'r');
  struct Case {
    const char *head_template;
    const char *declaration;  // what the pages start their head with
    const char *author_first;  // the author's elements, in the template's order
    const char *author_second;
  } cases[] = {
      {"<head><meta name=\"author\" content=\"me\"><meta charset=\"utf-8\"></head>\n", "<meta charset=\"utf-8\" >",
       "name=\"author\"", "charset"},
      {"<head><link rel=\"stylesheet\" href=\"css/extra.css\"><meta charset=\"windows-1252\"></head>\n",
       "<meta charset=\"windows-1252\" >", "css/extra.css", "charset"},
      {"<head><meta name=\"author\" content=\"me\"><title>Site</title></head>\n", "<meta charset=\"utf-8\" >",
       "name=\"author\"", "<title>"},
  };
  for (const Case &c : cases) {
    FixtureFiles files = plain_fixture_files();
    files.head_template = c.head_template;
    Site site(long_tag.c_str(), files);
    RunResult r = site.build();
    EXPECT_EQ(r.exit_status, 0) << r.output;
    for (const char *page : {"html/a.html", "html/raw_a.html", "html/index.html"}) {
      std::string html = site.read(page);
      std::string start = "<!DOCTYPE html ><html lang=\"en\" ><head>" + std::string(c.declaration);
      EXPECT_EQ(html.rfind(start, 0), 0u) << page << "\n" << html.substr(0, 300);
      EXPECT_EQ(html.find("<meta charset=", start.size()), std::string::npos) << page << ": one declaration";
    }
    // The template keeps the generated links first, then the author's
    // elements in the author's order; no declaration is added to it.
    std::string head = site.read(kHeadPath);
    EXPECT_LT(head.find("Figtree_variable.woff2"), head.find(c.author_first)) << head.substr(0, 300);
    EXPECT_LT(head.find(c.author_first), head.find(c.author_second)) << head.substr(0, 300);
    EXPECT_EQ(contains(head, "charset"), contains(c.head_template, "charset"));
    EXPECT_GT(head.find(c.declaration), 1024u) << "the long site root pushes the template's own declaration back";
  }
}

namespace {

// The addresses of the menu's links in a page.
std::vector<std::string> menu_links(const std::string &page) {
  size_t start = page.find("<nav id=\"menu\""), end = page.find("</nav>", start);
  std::vector<std::string> links;
  if (start == std::string::npos || end == std::string::npos) return links;
  std::string menu = page.substr(start, end - start);
  for (size_t at = menu.find("href=\""); at != std::string::npos; at = menu.find("href=\"", at + 1)) {
    size_t from = at + 6;
    links.push_back(menu.substr(from, menu.find('"', from) - from));
  }
  return links;
}

// The file a menu address leads to: a file:// address as it is, a server
// path under the site's html/ folder.
std::string linked_file(const std::string &address, const std::string &root) {
  const std::string scheme = "file://";
  if (address.rfind(scheme, 0) == 0) return address.substr(scheme.size());
  return root + "/html" + address;
}

}  // namespace

// A site built in local mode, then moved (or copied) and built again: the
// addresses the first build wrote into the templates lead into the new
// place's html/ folder, in local and in deploy mode, and another move
// changes nothing more than the root.
TEST(TemplateFiles, AMovedSiteKeepsItsLinks) {
  FixtureFiles files = plain_fixture_files();
  files.head_template = "<head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"css/extra.css\"></head>\n";
  files.menu_template =
      "<nav><ul><li><a href=\"/\">Home</a></li><li><a href=\"a.html\">A</a></li><li><a href=\"/notes/b.html\">B</a>"
      "</li></ul></nav>\n";
  Site site("moved_from", files);
  site.doc("b.zet", "``\ntitle: B\noutput_path: \"notes/b.html\"\n``\nHeading\n  Text.\n");
  site.write("html/css/extra.css", "p{color:red}");
  site.write("html/shared/css/site.css", "a{b:url('/css/extra.css')}");
  ASSERT_EQ(site.build().exit_status, 0);

  std::string parent = make_temp_dir("moved_to");
  std::map<std::string, std::string> after_first_move[2];
  for (int mode = 0; mode < 2; ++mode) {
    const char *options = mode ? "deploy" : "";
    for (int move = 0; move < 2; ++move) {
      FixtureSite moved = site;
      moved.root = parent + "/site_" + std::to_string(mode) + "_" + std::to_string(move);
      ASSERT_EQ(rename(site.root.c_str(), moved.root.c_str()), 0);
      site.root = moved.root;
      RunResult r = moved.build(options);
      ASSERT_EQ(r.exit_status, 0) << r.output;
      for (const char *page : {"html/a.html", "html/notes/b.html", "html/index.html"}) {
        std::vector<std::string> links = menu_links(moved.read(page));
        EXPECT_EQ(links.size(), 3u) << page;
        for (const std::string &link : links) {
          EXPECT_TRUE(path_exists(linked_file(link, moved.root))) << options << " move " << move << " " << page << ": "
                                                                   << link;
        }
      }
      std::string head = moved.read("html/shared/html/default_head.html");
      std::string css = mode ? "href=\"/css/extra.css\"" : "href=\"file://" + moved.root + "/html/css/extra.css\"";
      EXPECT_TRUE(contains(head, css)) << head;
      std::string sheet = moved.read("html/shared/css/site.css");
      EXPECT_EQ(sheet, mode ? "a{b:url('/css/extra.css')}" : "a{b:url('file://" + moved.root + "/html/css/extra.css')}");
      std::map<std::string, std::string> tree = tree_texts(moved.root, "html");
      if (move == 0) after_first_move[mode] = tree;
      if (move == 1) EXPECT_EQ(first_difference(tree, after_first_move[mode]), "") << options;
    }
  }
}
