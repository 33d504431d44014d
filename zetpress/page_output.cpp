#include "zetpress/page_output.h"

#include "foundation/format.h"
#include "html/serialise.h"
#include "html/tag_text.h"
#include "platform/files.h"
#include "platform/streaming.h"
#include "site/icons.h"

//------------------------------------------------------------------------------
// Files

String head_template_path(Arena *arena, String site_root) {
  return string_format(arena, "%Sshared/html/default_head.html", site_root);
}
String default_stylesheet_path(Arena *arena, String site_root) {
  return string_format(arena, "%Sshared/css/zet/css_default.css", site_root);
}
String tag_stylesheet_path(Arena *arena, String site_root) {
  return string_format(arena, "%Sshared/css/zet/css_tag_default.css", site_root);
}
String site_index_path(Arena *arena, String site_root) { return string_format(arena, "%Swebsite/index.html", site_root); }

static u64 g_output_failures;

u64 press_output_failures(void) { return g_output_failures; }

bool press_write_file(String path, String text) {
  bool written = file_write_all(path, text, WriteFileReplace | WriteFileMakeFolders);
  // An empty text writes no byte; the file made for it still counts.
  if (!written && text.size == 0) written = file_exists(path);
  if (!written) {
    console_print("could not write %.*s\n", (int)path.size, (const char *)path.data);
    g_output_failures += 1;
  }
  return written;
}

static String serialise(Arena *arena, HtmlNode *root) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList pieces = {};
  html_serialise(scratch.arena, root, &pieces);
  String text = string_join(arena, &pieces, 0);
  scratch_end(scratch);
  return text;
}

bool press_write_page(PressPage *page) {
  ArenaMark scratch = scratch_begin();
  bool written = press_write_file(page->output_path, serialise(scratch.arena, page->tree.root));
  scratch_end(scratch);
  return written;
}

static String site_root(void) { return g_document_settings ? g_document_settings->site_root : String{}; }

// Through the file streaming service; empty when missing.
static String streamed_text(String path) {
  FileRequestResult request = file_request(path, DEADLINE_NONE);
  return content_get(request.key);
}

//------------------------------------------------------------------------------
// Stylesheets

static constexpr StringLiteral g_default_rules_after_icons[] = {
    "html{font-family:\"Figtree\"}",
    ".btn{padding:0.1em 0.6em;background-color:#e5ddcd;margin:0;border-radius:0.2rem}",
    "ul li{margin-left:1.5em;}",
};

static constexpr StringLiteral g_default_rules_layout[] = {
    "#top{flex-direction:row;justify-content:space-between;padding:1rem 15rem;}",
    "#toc{padding:1rem 1rem;border:1px solid #e1e1e1;border-radius:2px;}",
};

static constexpr StringLiteral g_default_rules_body[] = {
    "#b_w{padding:1rem 15rem;}",
    "[class*=\"co_he_\"]{font-weight:600;}",
    "[class*=\"it_inl_\"]{color:red;}",
    ".icon{margin-top:0;}",
    ".cat-it{border:#d7cfcf 1px solid;background-color:#fbf8f4;border-radius:2px;padding:0 0.2em;margin-right:0.2em;"
    "font-family:'Fira Code';font-size:0.8em;}",
    ".ta_c{display:flex;flex-direction:row;}",
};

static void push_rules(Arena *arena, StringList *out, const StringLiteral *rules, u64 count) {
  for (u64 i = 0; i < count; ++i) list_push(arena, out, string_from_literal(rules[i]));
}

String default_stylesheet_text(Arena *arena) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  Arena *a = scratch.arena;
  StringList rules = {};
  default_tag_css(a, &rules);
  icon_rules(a, &rules);
  push_rules(a, &rules, g_default_rules_after_icons, ARRAY_COUNT(g_default_rules_after_icons));
  u8 square = icon_row(IconSquare)->glyph;
  list_push_format(a, &rules, "li.it_un::marker{font-family:'IconFont';content:'%S   ';font-size:0.4rem;}",
                   string_of(&square, 1));
  push_rules(a, &rules, g_default_rules_layout, ARRAY_COUNT(g_default_rules_layout));
  list_push_format(a, &rules,
                   "#%S{display:flex;flex-direction:column;width:30vw;max-width:30vw;padding:1em 1em;"
                   "border:1px solid #e1e1e1;border-radius:2px;}",
                   S("cod_"));
  const String context_prefixes[] = {S("co_"), S("coi_")};
  for (String prefix : context_prefixes) {
    list_push_format(a, &rules,
                     ".%S{;font-size: 0.8rem;font-family:'Fira Code';color:#5e5858;border-radius:3px;"
                     "border:#d7cfcf 1px solid;display:flex;flex-direction:column;width:fit-content;padding:1em;}",
                     prefix);
  }
  push_rules(a, &rules, g_default_rules_body, ARRAY_COUNT(g_default_rules_body));
  list_push_format(a, &rules, "#%S li{margin-left:0;}", S("fn_l"));
  list_push_format(a, &rules, "#%S{font-family:\"Fira Code\";}", S("fn_l"));
  String css = string_join(arena, &rules, 0);
  scratch_end(scratch);
  return css;
}

String default_stylesheet(Arena *arena) {
  DocumentSettings *settings = g_document_settings;
  if (settings->stylesheets_written) return string_copy(arena, settings->default_stylesheet);
  settings->default_stylesheet = default_stylesheet_text(settings->arena);
  settings->stylesheets_written = true;
  ArenaMark scratch = scratch_begin_avoiding(arena);
  press_write_file(default_stylesheet_path(scratch.arena, settings->site_root), settings->default_stylesheet);
  scratch_end(scratch);
  return string_copy(arena, settings->default_stylesheet);
}

struct TagStyleRule {
  StringLiteral tag;
  StringLiteral body;
};

static constexpr TagStyleRule g_tag_stylesheet_rules[] = {
    {"pre", "font-family:Fira Code"},
    {"h1", "font-family:Figtree"},
    {"h2", "font-family:Figtree"},
    {"h3", "font-family:Figtree"},
    {"h4", "font-family:Figtree"},
    {"h5", "font-family:Figtree"},
    {"p", "font-family:Figtree"},
    {"ul", "list-style:none;"},
    {"li", "font-family:Figtree"},
    {"span", "font-size:1em;"},
    {"a", "color:#111051;text-decoration:none;font-weight:500;"},
    {"table", "margin-right: 0.5rem;"},
    {"tr", "font-family:'Fira Code';font-size: 0.8rem;"},
    {"time", "font-size:1em;"},
    {"sup", "font-family:Fira Code"},
};

// In the order of the tag table.
String tag_stylesheet_text(Arena *arena) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList rules = {};
  for (const TagRow &row : g_tag_schema) {
    for (const TagStyleRule &rule : g_tag_stylesheet_rules) {
      if (!string_equal(string_from_literal(rule.tag), string_from_literal(row.name))) continue;
      list_push_format(scratch.arena, &rules, "%S{%S}", string_from_literal(row.name), string_from_literal(rule.body));
    }
  }
  String css = string_join(arena, &rules, 0);
  scratch_end(scratch);
  return css;
}

String tag_stylesheet(Arena *arena) {
  DocumentSettings *settings = g_document_settings;
  if (settings->tag_stylesheet.size) return string_copy(arena, settings->tag_stylesheet);
  ArenaMark scratch = scratch_begin_avoiding(arena);
  String path = tag_stylesheet_path(scratch.arena, settings->site_root);
  String text = file_read_all(settings->arena, path);
  if (text.size == 0) {
    text = tag_stylesheet_text(settings->arena);
    press_write_file(path, text);
  }
  settings->tag_stylesheet = text;
  scratch_end(scratch);
  return string_copy(arena, text);
}

//------------------------------------------------------------------------------
// Head

static HtmlNode *first_element(HtmlNode *root) {
  for (HtmlNode *node = root->first_child; !html_is_nil(node); node = node->next) {
    if (node->kind == HtmlKindElement) return node;
  }
  return html_nil();
}

static HtmlNode *first_by_tag(HtmlNode *root, u32 tag_id) {
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    if (node->kind == HtmlKindElement && html_tag_id(node) == tag_id) return node;
  }
  return html_nil();
}

HtmlNode *press_head(Arena *arena) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  String path = head_template_path(scratch.arena, site_root());
  String text = streamed_text(path);
  HtmlNode *head = html_nil();
  if (text.size) head = first_element(parse_tag_text(arena, path, text, 0).root);
  scratch_end(scratch);
  if (html_is_nil(head)) head = element_new_by_id(arena, TagIdHead, String{});
  return head;
}

static HtmlNode *style_element(Arena *arena, String css) { return element_new_by_id(arena, TagIdStyle, css); }

//------------------------------------------------------------------------------
// Pages

String raw_page_path(Arena *arena, String output_path) {
  String folder = parent_folder(output_path);
  if (folder.size == output_path.size) return string_format(arena, "raw_%S", output_path);
  return string_format(arena, "%S/raw_%S", folder, file_name(output_path));
}

// The words of the document's title, each followed by a blank when one
// followed it in the text; without any, the output file name up to its
// last ".".
static String page_title(Arena *arena, const ParseResult *document, String output_path) {
  const u64 markup = DocFlag::LinkRemote | DocFlag::LinkLocal | DocFlag::LinkBroken | DocFlag::StrongOpen |
                     DocFlag::StrongClose | DocFlag::EmphasisOpen | DocFlag::EmphasisClose | DocFlag::Bold |
                     DocFlag::Emphasised;
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList words = {};
  DocNode *title = document->title;
  for (DocNode *word = node_is_nil(title) ? NIL_NODE : title->first_child; !node_is_nil(word); word = word->next) {
    if (word->kind != DocKind::Word || (word->flags & markup)) continue;
    list_push(scratch.arena, &words, word->source_text);
    if (word->flags & DocFlag::SpaceAfter) list_push(scratch.arena, &words, S(" "));
  }
  String text = words.total_size ? string_join(arena, &words, 0) : string_copy(arena, chop_extension(file_name(output_path)));
  scratch_end(scratch);
  return text;
}

PressPage *press_page(Arena *arena, DocumentRecord *document, String output_path, String source) {
  PressPage *page = PUSH_STRUCT(arena, PressPage);
  page->output_path = string_copy(arena, output_path);
  page->source = source;
  page->document = document;
  HtmlNode *root = html_node_new(arena, HtmlKindRoot, 0, String{}, String{}, 0);
  page->tree.root = root;
  HtmlNode *doctype = element_new_by_id(arena, TagIdDoctype, String{});
  attribute_set(arena, doctype, AttributeIdHtml, String{});
  html_append(root, doctype);
  HtmlNode *html = element_new_by_id(arena, TagIdHtml, String{});
  attribute_set(arena, html, AttributeIdStyle, S("font-size:18px;"));
  attribute_set(arena, html, AttributeIdLang, S("en"));
  html_append(root, html);
  HtmlNode *head = press_head(arena);
  content_append(html, head);
  content_append(head, style_element(arena, S("*{all:unset;}")));
  content_append(head, style_element(arena, default_stylesheet(arena)));
  content_append(head, style_element(arena, tag_stylesheet(arena)));
  page->title = page_title(arena, &document->result, output_path);
  content_append(head, element_new_by_id(arena, TagIdTitle, page->title));
  HtmlNode *body = element_new_by_id(arena, TagIdBody, String{});
  content_append(html, body);
  HtmlNode *top = element_new_by_id(arena, TagIdDiv, String{});
  attribute_set(arena, top, AttributeIdId, S("top"));
  HtmlNode *b_w = element_new_by_id(arena, TagIdDiv, String{});
  attribute_set(arena, b_w, AttributeIdId, S("b_w"));
  HtmlNode *bottom = element_new_by_id(arena, TagIdDiv, String{});
  attribute_set(arena, bottom, AttributeIdId, S("bottom"));
  attribute_set(arena, bottom, AttributeIdStyle, S("padding:1rem 2rem;"));
  content_append(body, top);
  content_append(body, b_w);
  content_append(body, bottom);
  return page;
}

PressPage *press_raw_page(Arena *arena, const PressPage *page) {
  return press_page(arena, page->document, raw_page_path(arena, page->output_path), page->source);
}

//------------------------------------------------------------------------------
// Site index

// The page's address under the site, with "/" between its parts.
static String site_address(Arena *arena, String output_path, String root) {
  String path = output_path;
  if (root.size && string_starts_with(path, root)) path = string_skip(path, root.size);
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList parts = split_path(scratch.arena, path);
  StringList kept = {};
  for (StringNode *part = parts.first; part; part = part->next) {
    if (part->string.size) list_push(scratch.arena, &kept, part->string);
  }
  JoinParts slash = {S("/"), S("/"), String{}};
  String address = string_join(arena, &kept, &slash);
  scratch_end(scratch);
  return address;
}

static void list_page(Arena *arena, HtmlNode *list, const PressPage *page, String root) {
  if (html_is_nil(list)) return;
  HtmlNode *a = element_new_by_id(arena, TagIdA, page->title);
  attribute_set(arena, a, AttributeIdHref, site_address(arena, page->output_path, root));
  content_append(list, a);
}

static void replace_head(Arena *arena, HtmlNode *root) {
  HtmlNode *html = first_by_tag(root, TagIdHtml);
  if (html_is_nil(html)) return;
  HtmlNode *head = press_head(arena);
  content_append(head, style_element(arena, default_stylesheet(arena)));
  content_append(head, style_element(arena, tag_stylesheet(arena)));
  HtmlNode *old = first_by_tag(html, TagIdHead);
  if (html_is_nil(old)) {
    html_insert(html, head, HtmlInsertContentFront);
    return;
  }
  html_insert(old, head, HtmlInsertAfter);
  html_detach(old);
}

void update_site_index(const PressPageList *pages) {
  Arena *arena = g_page_settings->arena;
  String root = site_root();
  String path = site_index_path(arena, root);
  // Read from the disk: the index may be one of the pages just written.
  String text = file_read_all(arena, path);
  if (text.size == 0) return;
  HtmlNode *tree = parse_tag_text(arena, path, text, 0).root;
  HtmlNode *zet = find_by_attribute(tree, AttributeIdId, S("wp-l-zet"));
  HtmlNode *soft = find_by_attribute(tree, AttributeIdId, S("wp-l-soft"));
  if (!html_is_nil(zet)) content_clear(zet);
  if (!html_is_nil(soft)) content_clear(soft);
  replace_head(arena, tree);
  if (!html_is_nil(zet) || !html_is_nil(soft)) {
    for (PressPageNode *node = pages->first; node; node = node->next) {
      String folder = file_name(parent_folder(node->page->output_path));
      if (string_match(folder, S("softwares"), MatchCaseInsensitive)) list_page(arena, soft, node->page, root);
      if (string_equal(folder, S("zet"))) list_page(arena, zet, node->page, root);
    }
  }
  ArenaMark scratch = scratch_begin_avoiding(arena);
  press_write_file(path, serialise(scratch.arena, tree));
  scratch_end(scratch);
}
