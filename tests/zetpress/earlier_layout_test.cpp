// The earlier layout's renderer rules as zetpress uses them: documents
// rendered with the earlier layout, checked by HTML fragments.
#include <gtest/gtest.h>

#include <vector>

#include "html/serialise.h"
#include "site/records.h"
#include "site/renderer.h"
#include "tests/support/test_support.h"
#include "zet/lexer.h"
#include "zetpress/page_output.h"

namespace {

// Every page numbers its elements from 0.
std::string render(Arena *arena, const std::string &source) {
  // The arena holds the page, the parse result and the tree, and the function returns a
  // std::string with its own bytes, so the caller may end its scratch after the call.
  SiteOptions site = {};
  site.site_root = S("site/");
  PageContext page = page_context_make(arena, &site, 0);
  // The parser gets the same root, "site/", as the page context above, so both steps resolve paths
  // from one place.
  ParseOptions options = press_parse_options(S("site/"));
  ParseResult result = parse_document(arena, str_of(source), lex_document(arena, str_of(source)), &options);
  // The rendered nodes are hung under a div made just for this. The cases look for fragments
  // anywhere in the text, so the wrapper does not affect them.
  HtmlNode *container = element_new_by_id(arena, TagIdDiv, String{});
  RenderOptions earlier = {RenderLayoutEarlier};
  render_nodes(&page, result.root, &result, container, 0, 0, html_nil(), &earlier);
  StringList pieces = {};
  html_serialise(arena, container, &pieces);
  return std_of(string_join(arena, &pieces, 0));
}

// One document and the fragments its HTML must hold and must not hold. An empty absent list means
// that only presence is checked.
struct Case {
  const char *name;
  const char *source;
  // Fragments are matched byte for byte, with the serialiser's spacing: two spaces between
  // attributes and one before the closing bracket. Where a fragment stops inside a tag, as with
  // the class that begins "l_1-", the rest of that tag is left open.
  std::vector<const char *> present;
  std::vector<const char *> absent;
};

}  // namespace

// Headings and paragraphs share one count. In the last case Intro is 0, its body 1 and More 2, so
// the ids are he_0 and he_2, while the classes in the table of contents are one higher, toc_i_1
// and toc_i_3.
TEST(EarlierLayout, RendersTheEarlierForms) {
  const Case cases[] = {
      {"paragraph after a heading has no id and no heading margin",
       "Intro\n  Body text\n",
       {"<h2 id=\"he_0\" >Intro</h2><p>Body text</p>"},
       {"margin-left", "pa_"}},
      {"inline code takes its default style and no id",
       "Intro\n  a `x < y` b\n",
       {"<code style=\"font-family:'Fira Code';line-height: 1.4rem;color:#161616;display:inline-block;"
        "background-color:#f1f1f1;width:fit-content;font-size:0.9em;padding:0 0.2em;white-space:pre;\" >"},
       {"id=\"un_"}},
      {"code block takes its default style",
       "```\ncode\n```\n",
       {"<span class=\"bl_\"  style=\"color:#3a3c3c;margin-top:0.5rem;display:inline-block;background-color:#f1f1f1;"
        "border-radius:2px;width:fit-content;padding:1em 1.2em;white-space:pre;\" >"},
       {}},
      {"lists are named by classes; items have none",
       "Intro\n  1. First\n  2. Second\n    a. nested\n  . bullet\n",
       // The list under a heading has level 1; the nested one is in item 1.
       {"<ol class=\"l_1-", "<li>First</li>", "<ol class=\"l_1_2\"  style=\"list-style:lower-alpha inside;\" ><li>nested</li>",
        "<li class=\"it_un\" >bullet</li>"},
       {"id=\"l_", "id=\"i_", "margin-left:"}},
      {"inline list",
       "Plan 1. draft 2. review. Then rest\n",
       {"<span class=\"l_in_", "\"  style=\"display:inline;\" ><span class=\"it_inl\" >draft "},
       {}},
      {"keywords carry their names",
       "``\nauthor: Bob\ncategory: \"a;b\"\ncreation_date: 2024-03-07\n``\nBody\n",
       {"<span title=\"author\"  class=\"author\" >", "<span title=\"category\"  class=\"cor_ category\" >",
        "<span title=\"creation_date\"  class=\"cor_ creation_date\" >"},
       {"id=\"cor_"}},
      {"lines inside a context are named by their level",
       "Installation\n  The basic steps come first.\n  ``\n  Details\n    Shown when opened.\n  ``\n",
       {"<span id=\"co_he_0\" >Details</span>", "<span id=\"co_p_1\" >Shown when opened.</span>",
        " co_\"  id=\"co_", "\"  style=\"margin-top:0.1rem;\" ><span id=\"co_he_0\" >"},
       {}},
      {"table of contents and footnotes",
       "Intro\n  Body[*1].\nMore\n  x\n[*1] note\n",
       {"<nav id=\"toc\" ><p style=\"margin-bottom:1rem;font-size:1.5rem;\" >Table of content:</p><ul>"
        "<li class=\"toc_i_1\" ><a href=\"#he_0\" >Intro</a></li><li class=\"toc_i_3\" ><a href=\"#he_2\" >More</a></li></ul></nav>",
        "<h2 id=\"he_2\" >More</h2>",
        "<a style=\"margin-right:1.5em;position:relative;white-space:pre;\"  href=\"#fo_1\" >",
        "<nav id=\"fn_l\" ><ul><li> <sup id=\"fo_1\" >"},
       {}},
  };
  for (const Case &c : cases) {
    // A scratch per case, so the nodes of one document are gone before the next is rendered.
    ArenaMark scratch = scratch_begin();
    std::string html = render(scratch.arena, c.source);
    // EXPECT rather than ASSERT: one run reports each missing fragment of a case, and the loop
    // still gets to scratch_end.
    for (const char *part : c.present) EXPECT_NE(html.find(part), std::string::npos) << c.name << "\nwants: " << part << "\n" << html;
    for (const char *part : c.absent) EXPECT_EQ(html.find(part), std::string::npos) << c.name << "\nunwanted: " << part << "\n" << html;
    scratch_end(scratch);
  }
}
