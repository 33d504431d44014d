/*
 * Builds a site's CSS as a list of rule strings joined into one text, and resolves quoted
 * addresses inside CSS text. The rule functions append to one StringList, so the order of calls in
 * site_stylesheet_from is the order of the rules, and between rules of equal specificity and
 * importance the later one wins. The layout and menu functions take their numbers from one
 * constant Layout, which keeps the regions aligned when an input changes. site_stylesheet reads
 * the author's file and passes its text on, while css_urls_rewrite takes no part in that path.
 * Working strings live in a scratch arena and joined results in the caller's.
 */
#include "site/stylesheet.h"

#include "foundation/format.h"
#include "html/schema.h"
#include "platform/streaming.h"
#include "site/addresses.h"
#include "site/icons.h"
#include "site/presentation.h"
#include "site/templates.h"
#include "zet/nodes.h"

// A node kind's elements are named from its prefix: their ids start with
// it ("par_3", "contexd"), and a switch made for a kind is named after it
// ("toggle-checkbox_contexd"). The id rules match only those, never an id
// that holds the prefix further in: the index page names its folder lists
// after the folders ("wp-l-blog"), and such an id is the author's text.
void node_kind_rules(Arena *arena, StringList *out) {
  for (const PresentationRow &row : g_presentation) {
    String style = string_from_literal(row.style);
    // A row without a default style adds nothing, so no selector with an empty body is written for
    // it.
    if (style.size == 0) continue;
    String prefix = string_from_literal(row.prefix);
    list_push_format(arena, out, "[id^=\"%S\"],[id^=\"toggle-checkbox_%S\"]{%S}", prefix, prefix, style);
    // The class rule uses *= because a class attribute can list several names: ^= would test only
    // the start of the whole attribute and miss a prefixed name in second place.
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

// Copies the glyph to the arena as a string of length one. An icon without a row or without a
// glyph gives an empty string, and the list marker in site_rules is then just its three spaces.
static String icon_glyph(Arena *arena, u32 number) {
  const IconRow *row = icon_row(number);
  if (!row || row->glyph == 0) return String{};
  return string_copy(arena, string_of(&row->glyph, 1));
}

void site_rules(Arena *arena, StringList *out, String author_css) {
  // The author's text goes in as plain data, not as a format, so a percent sign in it is kept.
  // Coming first, it loses to the fixed rules below where specificity is equal.
  if (author_css.size) list_push(arena, out, author_css);
  for (StringLiteral rule : g_fixed_site_rules) list_push(arena, out, string_from_literal(rule));
  list_push_format(arena, out, "li.it_un::marker{font-family:'IconFont';content:'%S   ';font-size:0.4rem;}",
                   icon_glyph(arena, IconSquare));
  // An exact id selector, unlike the prefix match in node_kind_rules: it styles just the element
  // whose whole id is this prefix, and as an id selector it also outranks the attribute rules.
  list_push_format(arena, out,
                   "#%S{display:flex;flex-direction:column;width:30vw;max-width:30vw;padding:1em 1em;"
                   "border:1px solid #e1e1e1;border-radius:2px;}",
                   class_prefix(DocKind::ContextDocument, 0));
  // One format serves both kinds of context, so block and inline contexts get the same box and
  // differ only in the class name filled in.
  const char *context_box = ".%S{;font-size: 0.8rem;font-family:'Fira Code';color:#5e5858;border-radius:3px;"
                            "border:#d7cfcf 1px solid;display:flex;flex-direction:column;width:fit-content;padding:1em;}";
  list_push_format(arena, out, context_box, class_prefix(DocKind::Context, 0));
  list_push_format(arena, out, context_box, class_prefix(DocKind::Context, DocFlag::ContextInline));
  String footnotes = class_prefix(DocKind::FootnoteList, 0);
  // The id in the selector outranks the fixed rule "ul li{margin-left:1.5em;}", so footnote items
  // lose their indent wherever the two rules stand.
  list_push_format(arena, out, "#%S li{margin-left:0;}", footnotes);
  list_push_format(arena, out, "#%S{font-family:\"Fira Code\";}", footnotes);
}

// ---- Tag rules ----

struct TagRuleRow {
  StringLiteral tag;
  // The declarations between the braces. An empty body still gives a rule, such as "h1{}", and the
  // body of the "a" row is not read.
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

// The base rule leaves a transparent bottom border of one pixel, and hovering only colours it. The
// space is already taken, so the underline appears without moving the text.
static constexpr StringLiteral g_link_rules[] = {
    "a{color:#111051;text-decoration:none;font-weight:500;border: 1px solid transparent;border-top:none;"
    "border-left:none;border-right:none;color:#0f0d5f;}",
    "a:hover{border-color:#6d6760;}",
};

void tag_rules(Arena *arena, StringList *out) {
  for (const TagRuleRow &row : g_tag_rules) {
    String tag = string_from_literal(row.tag);
    // The "a" row only marks the place where the link rules go in, which keeps them in table
    // order.
    if (string_equal(tag, S("a"))) {
      for (StringLiteral rule : g_link_rules) list_push(arena, out, string_from_literal(rule));
      continue;
    }
    list_push_format(arena, out, "%S{%S}", tag, string_from_literal(row.body));
  }
}

// ---- Layout and menu rules ----

// The layout in viewport units (vw of the width, vh of the height).
struct Layout {
  f64 top_bar_height;
  f64 menu_width;
  // Width of each box beside the menu: what the menu leaves, halved.
  f64 top_box_width;
  f64 top_box_padding;
  // Height in vh below the top bar, so bar and column together fill the viewport.
  f64 column_height;
  f64 left_width;
  f64 right_width;
  f64 gap;
  f64 body_width;
  // Left edge of the body: the left column plus one gap.
  f64 body_offset;
};

// Derives the dependent measures so that each row of regions adds up to 100. The initializer is
// positional and every field is an f64, so its order must follow the struct: a swapped pair would
// still compile. Note that the padding parameter comes third but fills the fourth field.
static constexpr Layout layout_from(f64 top_bar_height, f64 menu_width, f64 padding, f64 left_width, f64 right_width,
                                    f64 gap) {
  return Layout{
      top_bar_height,
      menu_width,
      (100.0 - menu_width) / 2.0,
      padding,
      100.0 - top_bar_height,
      left_width,
      right_width,
      gap,
      100.0 - (right_width + left_width + gap + gap),
      left_width + gap,
  };
}

// With these inputs the top boxes are (100 - 65) / 2 = 17.5 wide, the columns 100 - 8 = 92 high,
// the body 100 - (30 + 15 + 2 + 2) = 51 wide and its offset 15 + 2 = 17. Across the page that is
// 17.5 + 65 + 17.5 = 100 at the top and 15 + 2 + 51 + 2 + 30 = 100 below.
static constexpr Layout g_layout = layout_from(8.0, 65.0, 0.5, 15.0, 30.0, 2.0);

void menu_rules(Arena *arena, StringList *out) {
  const Layout &l = g_layout;
  list_push(arena, out,
            S("#menu{box-sizing:border-box;border-bottom:1px solid #efefef;display:flex;0.1rem;"
              "justify-content:space-around;}"));
  // The left margin equals the width of the fixed top-left box, which takes no space in the flow;
  // without it the menu would start underneath that box. The arguments follow the order of the
  // directives.
  list_push_format(arena, out,
                   "#menu{margin-left:%.1fvw;width:%.1fvw;min-width:%.1fvw;padding:%.1fvw %.1fvw;min-height:%.1fvh;"
                   "height:%.1fvh;}",
                   l.top_box_width, l.menu_width, l.menu_width, l.top_box_padding, l.top_box_padding,
                   l.top_bar_height, l.top_bar_height);
}

void layout_rules(Arena *arena, StringList *out) {
  const Layout &l = g_layout;
  // border-box counts the padding inside the stated width; otherwise the box would be wider than
  // 17.5vw and reach into the menu.
  list_push_format(arena, out,
                   "#top_left{height:%.1fvh;max-height:%.1fvh;min-height:%.1fvh;padding:%.1fvw %.1fvw;"
                   "min-width:%.1fvw;width:%.1fvw;box-sizing:border-box;position:fixed;top:0;display:flex;"
                   "flex-direction:row;align-items:baseline;z-index:1;}",
                   l.top_bar_height, l.top_bar_height, l.top_bar_height, l.top_box_padding, l.top_box_padding,
                   l.top_box_width, l.top_box_width);
  list_push_format(arena, out,
                   "#top_right{height:%.1fvh;max-height:%.1fvh;min-height:%.1fvh;padding:%.1fvw %.1fvw;"
                   "min-width:%.1fvw;width:%.1fvw;box-sizing:border-box;position:fixed;top:0;right:0}",
                   l.top_bar_height, l.top_bar_height, l.top_bar_height, l.top_box_padding, l.top_box_padding,
                   l.top_box_width, l.top_box_width);
  list_push_format(arena, out,
                   "#top_middle_page{margin:2rem 0 0 %.1fvw;min-width:%.1fvw;width:%.1fvw;box-sizing:border-box;}",
                   l.body_offset, l.body_width, l.body_width);
  // The column starts at 8vh and is 92vh high, so it ends at the bottom edge of the viewport.
  list_push_format(arena, out,
                   "#left{max-width:%.1fvw;min-width:%.1fvw;width:%.1fvw;max-height:%.1fvh;height:%.1fvh;"
                   "min-height:%.1fvh;top:%.1fvh;left:0;position:fixed;box-sizing:border-box;display:flex;"
                   "flex-direction:column;border-right:1px #efefef solid;padding:0.4rem 0.6rem;}",
                   l.left_width, l.left_width, l.left_width, l.column_height, l.column_height, l.column_height,
                   l.top_bar_height);
  // Mirrors the left column. The negative z-index paints it behind content in the normal flow that
  // reaches over it.
  list_push_format(arena, out,
                   "#right{max-width:%.1fvw;min-width:%.1fvw;width:%.1fvw;max-height:%.1fvh;height:%.1fvh;"
                   "min-height:%.1fvh;top:%.1fvh;right:0;position:fixed;box-sizing:border-box;display:flex;"
                   "flex-direction:column;border-left:1px #efefef solid;z-index:-1;padding:0.4rem 0.6rem;}",
                   l.right_width, l.right_width, l.right_width, l.column_height, l.column_height, l.column_height,
                   l.top_bar_height);
  // Both side columns are fixed, so the margin is what keeps the body clear of them: it runs from
  // 17vw to 68vw, and the right column begins at 70vw.
  list_push_format(arena, out,
                   "#b_w{margin-left:%.1fvw;min-width:%.1fvw;width:%.1fvw;max-width:%.1fvw;box-sizing:border-box;}",
                   l.body_offset, l.body_width, l.body_width, l.body_width);
}

// ---- Toggles ----

static constexpr StringLiteral k_toggle_rules[] = {
    "[class*=\"toggle-content_\"]{padding:0 1.2em;margin:0;display:none !important;background-color:#f9f9f9;border:1px solid #ddd;border-radius:5px;display:inline-block;}",
    "input[type=\"checkbox\"]:checked+[class*=\"toggle-content_\"]{display:flex !important;flex-direction:column;}",
    "input[type=\"checkbox\"]:checked+[class*=\"toggle-content_i\"]{display:inline-block !important;}",
};

// The order of the table matters. The last two rules have equal specificity and are both
// !important, so the "toggle-content_i" rule must come later to turn flex into inline-block.
void toggle_rules(Arena *arena, StringList *out) {
  for (StringLiteral rule : k_toggle_rules) list_push(arena, out, string_from_literal(rule));
}

// ---- The whole stylesheet ----

String site_stylesheet_from(Arena *arena, String author_css) {
  // The scratch arena must not be the caller's: css is allocated in the latter before scratch_end
  // releases the former.
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList rules = {};
  default_tag_css(scratch.arena, &rules);
  node_kind_rules(scratch.arena, &rules);
  icon_rules(scratch.arena, &rules);
  site_rules(scratch.arena, &rules, author_css);
  tag_rules(scratch.arena, &rules);
  layout_rules(scratch.arena, &rules);
  menu_rules(scratch.arena, &rules);
  // The universal selector has zero specificity, so even this late it does not undo the tag, class
  // and id rules before it. It does override the browser's own defaults, and an earlier "*" rule
  // in the author's text.
  list_push(scratch.arena, &rules, S("*{all:unset;}"));
  // Applies up to and including 768px; !important lets it beat an inline display value.
  list_push(scratch.arena, &rules, S("@media screen and (max-width: 768px){#warn-ban {display: block !important;}}"));
  toggle_rules(scratch.arena, &rules);
  String css = string_join(arena, &rules, 0);
  scratch_end(scratch);
  return css;
}

String site_stylesheet(Arena *arena, const SiteOptions *options) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  String author_css = file_content(site_css_path(scratch.arena, options->site_root));
  String css = site_stylesheet_from(arena, author_css);
  scratch_end(scratch);
  return css;
}

// ---- Addresses in stylesheets ----

static u8 quote_after(String text, u64 at) {
  if (at >= text.size) return 0;
  u8 c = text.data[at];
  return (c == '\'' || c == '"') ? c : 0;
}

String css_urls_rewrite(Arena *arena, const SiteOptions *options, String text) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  RangeList found = string_find_all(scratch.arena, text, S("url("), 0);
  // Without a match the input itself is returned, not a copy, so the result can share the caller's
  // storage.
  if (found.count == 0) {
    scratch_end(scratch);
    return text;
  }
  StringList pieces = {};
  u64 done = 0;  // everything before this offset is in pieces
  for (RangeNode *hit = found.first; hit; hit = hit->next) {
    u64 open = hit->range.max;
    // A match inside an address already handled is skipped, as in url("a url('b"); handling it
    // again would copy text twice.
    if (hit->range.min < done) continue;
    u8 quote = quote_after(text, open);
    if (!quote) continue;  // url( without a quote stays as written
    u64 start = open + 1;
    // Only the kind of quote that opened the address closes it, so an apostrophe inside double
    // quotes is part of the address.
    u64 close = string_find(text, string_of(&quote, 1), start, 0);
    if (close >= text.size) continue;  // no closing quote: left as written
    // Unchanged text up to and including the opening quote. In a{b:url("x.png")} the match is 4 to
    // 8, start is 9 and close is 14, so this piece is a{b:url(" and the address is x.png.
    list_push(scratch.arena, &pieces, substring(text, IndexRange{done, start}));
    String address = substring(text, IndexRange{start, close});
    list_push(scratch.arena, &pieces, author_address(scratch.arena, options, address));
    // The closing quote is left for the next piece or the tail; in the example the tail is ")}
    // from offset 14.
    done = close;
  }
  list_push(scratch.arena, &pieces, string_skip(text, done));
  String result = string_join(arena, &pieces, 0);
  scratch_end(scratch);
  return result;
}

