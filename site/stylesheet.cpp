#include "site/stylesheet.h"

#include "foundation/format.h"
#include "html/schema.h"
#include "platform/streaming.h"
#include "site/addresses.h"
#include "site/icons.h"
#include "site/page.h"
#include "site/toc.h"
#include "zet/nodes.h"

String site_css_path(Arena *arena, String site_root) {
  return string_format(arena, "%Sshared/css/zet/css_zet.css", site_root);
}

void node_kind_rules(Arena *arena, StringList *out) {
  for (const NodeKindRow &row : g_node_kind_table) {
    String style = string_from_literal(row.default_style);
    if (style.size == 0) continue;
    String prefix = string_from_literal(row.class_prefix);
    list_push_format(arena, out, "[id*=\"%S\"]{%S}", prefix, style);
    list_push_format(arena, out, "[class*=\"%S\"]{%S}", prefix, style);
  }
}

// ---- Site rules ----

static constexpr StringLiteral g_fixed_site_rules[] = {
    "html{font-family:\"Figtree\"}",
    "#menu>ul{display:flex;flex-direction:row;}",
    ".btn{padding:0.1em 0.6em;background-color:#e5ddcd;margin:0;border-radius:0.2rem}",
    "ul li{margin-left:1.5em;}",
    "[class*=\"co_he_\"]{font-weight:600;}",
    "[id*=\"toc_i_\"]>a{color:unset;color:#494747;}",
    ".icon{margin-top:0;}",
    ".cat-it{border:#d7cfcf 1px solid;background-color:#fbf8f4;border-radius:2px;padding:0 0.2em;margin-right:0.2em;"
    "font-family:'Fira Code';font-size:0.8em;}",
    ".ta_c{display:flex;flex-direction:row;}",
};

static String icon_glyph(Arena *arena, u32 number) {
  const IconRow *row = icon_row(number);
  if (!row || row->glyph == 0) return String{};
  return string_copy(arena, string_of(&row->glyph, 1));
}

void site_rules(Arena *arena, StringList *out, String author_css) {
  if (author_css.size) list_push(arena, out, author_css);
  for (StringLiteral rule : g_fixed_site_rules) list_push(arena, out, string_from_literal(rule));
  list_push_format(arena, out, "li.it_un::marker{font-family:'IconFont';content:'%S   ';font-size:0.4rem;}",
                   icon_glyph(arena, IconSquare));
  list_push_format(arena, out,
                   "#%S{display:flex;flex-direction:column;width:30vw;max-width:30vw;padding:1em 1em;"
                   "border:1px solid #e1e1e1;border-radius:2px;}",
                   node_class_prefix(DocKind::ContextDocument, 0));
  const char *context_box = ".%S{;font-size: 0.8rem;font-family:'Fira Code';color:#5e5858;border-radius:3px;"
                            "border:#d7cfcf 1px solid;display:flex;flex-direction:column;width:fit-content;padding:1em;}";
  list_push_format(arena, out, context_box, node_class_prefix(DocKind::Context, 0));
  list_push_format(arena, out, context_box, node_class_prefix(DocKind::Context, DocFlag::ContextInline));
  String footnotes = node_class_prefix(DocKind::FootnoteList, 0);
  list_push_format(arena, out, "#%S li{margin-left:0;}", footnotes);
  list_push_format(arena, out, "#%S{font-family:\"Fira Code\";}", footnotes);
}

// ---- Tag rules ----

struct TagRuleRow {
  StringLiteral tag;
  StringLiteral body;
};

// In tag table order. The link tag "a" has two fixed rules instead (below).
static constexpr TagRuleRow g_tag_rules[] = {
    {"pre", "font-family:Fira Code"},
    {"h1", ""},
    {"h2", ""},
    {"h3", "font-size: 1rem;"},
    {"h4", ""},
    {"h5", ""},
    {"p", "font-family:Figtree"},
    {"ul", "list-style:none;"},
    {"li", "font-family:Figtree"},
    {"span", "font-size:1em;"},
    {"a", ""},
    {"table", "margin-right: 0.5rem;"},
    {"tr", "font-family:'Fira Code';font-size: 0.8rem;"},
    {"time", "font-size:1em;"},
    {"sup", "font-family:Fira Code"},
};

static constexpr StringLiteral g_link_rules[] = {
    "a{color:#111051;text-decoration:none;font-weight:500;border: 1px solid transparent;border-top:none;"
    "border-left:none;border-right:none;color:#0f0d5f;}",
    "a:hover{border-color:#6d6760;}",
};

void tag_rules(Arena *arena, StringList *out) {
  for (const TagRuleRow &row : g_tag_rules) {
    String tag = string_from_literal(row.tag);
    if (string_equal(tag, S("a"))) {
      for (StringLiteral rule : g_link_rules) list_push(arena, out, string_from_literal(rule));
      continue;
    }
    list_push_format(arena, out, "%S{%S}", tag, string_from_literal(row.body));
  }
}

// ---- The whole stylesheet ----

String site_stylesheet_from(Arena *arena, String author_css) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList rules = {};
  default_tag_css(scratch.arena, &rules);
  node_kind_rules(scratch.arena, &rules);
  icon_rules(scratch.arena, &rules);
  site_rules(scratch.arena, &rules, author_css);
  tag_rules(scratch.arena, &rules);
  layout_rules(scratch.arena, &rules);
  menu_rules(scratch.arena, &rules);
  list_push(scratch.arena, &rules, S("*{all:unset;}"));
  list_push(scratch.arena, &rules, S("@media screen and (max-width: 768px){#warn-ban {display: block !important;}}"));
  toggle_rules(scratch.arena, &rules);
  String css = string_join(arena, &rules, 0);
  scratch_end(scratch);
  return css;
}

String site_stylesheet(Arena *arena) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  String path = site_css_path(scratch.arena, run_site_root());
  String author_css = content_get(file_request(path, DEADLINE_NONE).key);
  String css = site_stylesheet_from(arena, author_css);
  scratch_end(scratch);
  return css;
}
