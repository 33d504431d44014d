/*
 * Builds and writes what the run puts on disk: pages made from parsed documents, their raw views,
 * the two shared stylesheets and the site index. A page is put together as an element tree from a
 * head template, the stylesheets and the rendered document, whose parts are then moved to their
 * places; turning the tree into text and writing it is a separate call. Stylesheets are made on
 * first use and kept in the run. Pages and kept texts live in the run's arena, and failed writes
 * are counted in output_failures.
 */
#include "zetpress/page_output.h"

#include "foundation/format.h"
#include "html/serialise.h"
#include "html/tag_text.h"
#include "platform/files.h"
#include "platform/streaming.h"
#include "site/icons.h"
#include "site/images.h"
#include "site/page.h"
#include "site/presentation.h"
#include "site/renderer.h"
#include "site/stylesheet.h"
#include "zetpress/html_intake.h"
#include "zet/lexer.h"

//------------------------------------------------------------------------------
// Files

String press_head_template_path(Arena *arena, String site_root) {
  // The site root is joined on without a separator, here and in the paths below, so it has to end
  // with one: "C:/site/" gives "C:/site/shared/html/default_head.html".
  return string_format(arena, "%Sshared/html/default_head.html", site_root);
}
String default_stylesheet_path(Arena *arena, String site_root) {
  return string_format(arena, "%Sshared/css/zet/css_default.css", site_root);
}
String tag_stylesheet_path(Arena *arena, String site_root) {
  return string_format(arena, "%Sshared/css/zet/css_tag_default.css", site_root);
}
String site_index_path(Arena *arena, String site_root) { return string_format(arena, "%Swebsite/index.html", site_root); }

bool press_write_file(PressRun *run, String path, String text) {
  FileError error = 0;
  bool written = file_write_all(path, text, WriteFileReplace | WriteFileMakeFolders, &error);
  // An empty text writes no byte; the file made for it still counts.
  if (!written && text.size == 0) written = file_exists(path);
  if (!written) {
    String reason = file_error_text(error);
    if (reason.size) {
      console_print("could not write %.*s (%.*s)\n", (int)path.size, (const char *)path.data, (int)reason.size,
                    (const char *)reason.data);
    } else {
      console_print("could not write %.*s\n", (int)path.size, (const char *)path.data);
    }
    // A failed write does not stop the run; the caller gets false and the count remembers it.
    run->output_failures += 1;
  }
  return written;
}

bool press_write_page(PressRun *run, PressPage *page) {
  // Nothing made here is handed back except the flag, so the text can be released as soon as it is
  // written.
  ArenaMark scratch = scratch_begin();
  bool written = press_write_file(run, page->output_path, html_serialise_text(scratch.arena, page->tree.root));
  scratch_end(scratch);
  return written;
}

//------------------------------------------------------------------------------
// Stylesheets

static constexpr StringLiteral g_default_rules_after_icons[] = {
    "html{font-family:\"Figtree\"}",
    ".btn{padding:0.1em 0.6em;background-color:#e5ddcd;margin:0;border-radius:0.2rem}",
    "ul li{margin-left:1.5em;}",
};

// The constant rules are split into three groups because rules with computed parts go between
// them, and in CSS the later of two equally strong rules wins.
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
  // The glyph is a single byte, so the bullet is a one-byte string put in front of three spaces,
  // shown in the icon font.
  u8 square = icon_row(IconSquare)->glyph;
  list_push_format(a, &rules, "li.it_un::marker{font-family:'IconFont';content:'%S   ';font-size:0.4rem;}",
                   string_of(&square, 1));
  push_rules(a, &rules, g_default_rules_layout, ARRAY_COUNT(g_default_rules_layout));
  list_push_format(a, &rules,
                   "#%S{display:flex;flex-direction:column;width:30vw;max-width:30vw;padding:1em 1em;"
                   "border:1px solid #e1e1e1;border-radius:2px;}",
                   earlier_class_prefix(DocKind::ContextDocument, 0));
  // Plain and inline contexts have their own class names but share one rule, which is written once
  // for each.
  const String context_prefixes[] = {earlier_class_prefix(DocKind::Context, 0),
                                     earlier_class_prefix(DocKind::Context, DocFlag::ContextInline)};
  for (String prefix : context_prefixes) {
    list_push_format(a, &rules,
                     ".%S{;font-size: 0.8rem;font-family:'Fira Code';color:#5e5858;border-radius:3px;"
                     "border:#d7cfcf 1px solid;display:flex;flex-direction:column;width:fit-content;padding:1em;}",
                     prefix);
  }
  push_rules(a, &rules, g_default_rules_body, ARRAY_COUNT(g_default_rules_body));
  String footnotes = earlier_class_prefix(DocKind::FootnoteList, 0);
  // Being tied to an id, this rule beats the general "ul li" margin whatever their order.
  list_push_format(a, &rules, "#%S li{margin-left:0;}", footnotes);
  list_push_format(a, &rules, "#%S{font-family:\"Fira Code\";}", footnotes);
  String css = string_join(arena, &rules, 0);
  scratch_end(scratch);
  return css;
}

String default_stylesheet(PressRun *run, Arena *arena) {
  // One text serves the whole run. The callers get copies in their own arena, and the kept one
  // lives in the run's.
  if (run->stylesheets_written) return string_copy(arena, run->default_stylesheet);
  run->default_stylesheet = default_stylesheet_text(run->arena);
  // Set before the write, so a failed write is counted once and not tried again for the next page.
  run->stylesheets_written = true;
  ArenaMark scratch = scratch_begin_avoiding(arena);
  press_write_file(run, default_stylesheet_path(scratch.arena, run->site.site_root), run->default_stylesheet);
  scratch_end(scratch);
  return string_copy(arena, run->default_stylesheet);
}

struct TagStyleRule {
  // Selector and declarations of one rule; the tag must match a name in the tag table, or the rule
  // is left out.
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
  // The tag table drives the outer loop, so the order of the rules above has no effect on the
  // output. The "h1" row, for example, gives "h1{font-family:Figtree}".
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

String tag_stylesheet(PressRun *run, Arena *arena) {
  // Unlike the default stylesheet, a file already on disk wins over the built-in rules, so edits
  // to it are kept. It is read once per run.
  if (run->tag_stylesheet.size) return string_copy(arena, run->tag_stylesheet);
  ArenaMark scratch = scratch_begin_avoiding(arena);
  String path = tag_stylesheet_path(scratch.arena, run->site.site_root);
  String text = file_read_all(run->arena, path);
  // A missing file and an empty one look alike here: both are filled with the built-in rules.
  if (text.size == 0) {
    text = tag_stylesheet_text(run->arena);
    press_write_file(run, path, text);
  }
  run->tag_stylesheet = text;
  scratch_end(scratch);
  return string_copy(arena, text);
}

//------------------------------------------------------------------------------
// Head

HtmlNode *press_head(Arena *arena, String site_root, u32 tag_mode) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  String path = press_head_template_path(scratch.arena, site_root);
  String text = file_content(path);
  HtmlNode *head = html_nil();
  // The first element of the template is taken as the head whatever its tag, and anything after it
  // is ignored.
  if (text.size) head = first_element_child(parse_tag_text(arena, path, text, tag_mode).root);
  scratch_end(scratch);
  // An absent or empty template still gives a head, so callers need no nil test.
  if (html_is_nil(head)) head = element_new_by_id(arena, TagIdHead, String{});
  // Browsers look for the charset near the start of the file, so it has to come before longer
  // content.
  head_charset_first(arena, head);
  return head;
}

static HtmlNode *style_element(Arena *arena, String css) { return element_new_by_id(arena, TagIdStyle, css); }

static void replace_style(Arena *arena, HtmlNode *element, String style) {
  attribute_remove(element, AttributeIdStyle);
  attribute_set(arena, element, AttributeIdStyle, style);
}

//------------------------------------------------------------------------------
// Pages

static HtmlNode *region(Arena *arena, String id, String style) {
  HtmlNode *div = element_new_by_id(arena, TagIdDiv, String{});
  attribute_set(arena, div, AttributeIdId, id);
  attribute_set(arena, div, AttributeIdStyle, style);
  return div;
}

// The raw view's link goes into the document panel, when there is one.
static void add_raw_view_link(Arena *arena, HtmlNode *b_w, String output_path) {
  // The panel is looked up inside the region, so this has to run before rearrange moves the panel
  // out of it.
  HtmlNode *panel = element_by_id(b_w, earlier_class_prefix(DocKind::ContextDocument, 0));
  if (html_is_nil(panel)) return;
  HtmlNode *a = element_new_by_id(arena, TagIdA, String{});
  attribute_set(arena, a, AttributeIdRel, S("alternate"));
  attribute_set(arena, a, AttributeIdId, S("fromDocumentParsed"));
  attribute_set(arena, a, AttributeIdTarget, S("_blank"));
  attribute_set(arena, a, AttributeIdTitle, S("view raw document"));
  attribute_set(arena, a, AttributeIdHref, raw_page_path(arena, output_path));
  HtmlNode *icon = icon_element(arena, IconPencil);
  attribute_set(arena, icon, AttributeIdStyle, S("color:#9f9480;margin-right:0.3em;"));
  content_append(a, icon);
  text_append(arena, a, S("view raw"));
  content_append(panel, a);
}

// A nav the renderer placed directly in the region; embedded tags further
// down cannot stand in for it.
static HtmlNode *region_nav(HtmlNode *region, String id) {
  for (HtmlNode *child = related(region, HtmlKindContent)->first_child; !html_is_nil(child); child = child->next) {
    if (html_tag_id(child) == TagIdNav && string_equal(attribute_value(child, AttributeIdId), id)) return child;
  }
  return html_nil();
}

static HtmlNode *first_title_heading(HtmlNode *b_w) {
  for (HtmlNode *node = b_w; !html_is_nil(node); node = preorder_next(node, b_w).node) {
    // A first-level heading with another mark is passed over, and the walk stops at the first that
    // fits.
    if (html_is_element(node) && html_tag_id(node) == TagIdH1 && node->mark == 0) return node;
  }
  return html_nil();
}

static void move_to_end(HtmlNode *element, HtmlNode *parent) {
  // A part the document lacks is simply left out of the layout.
  if (html_is_nil(element)) return;
  html_detach(element);
  content_append(parent, element);
}

// Title first in the body, the table of contents and the document panel in
// "top", the footnotes and a footer at the end of "b_w".
static void rearrange(Arena *arena, HtmlNode *body, HtmlNode *top, HtmlNode *b_w, HtmlNode *toc, HtmlNode *footnotes) {
  // The title ends up before "top" because it is put in front of the content already in the body:
  // title, "top", "b_w", "bottom".
  HtmlNode *title = first_title_heading(b_w);
  if (!html_is_nil(title)) {
    attribute_set(arena, title, AttributeIdStyle, S("margin-left:7rem;margin-bottom:2rem;"));
    html_detach(title);
    html_insert(body, title, HtmlInsertContentFront);
  }
  move_to_end(toc, top);
  HtmlNode *panel_box = region(arena, String{}, S("display:flex;flex-direction:column;align-items:center;width:100%;"));
  content_append(top, panel_box);
  String panel = earlier_class_prefix(DocKind::ContextDocument, 0);
  // The checkbox goes in ahead of the panel, so the two are siblings in that order.
  move_to_end(element_by_id(b_w, string_format(arena, "toggle-checkbox_%S", panel)), panel_box);
  move_to_end(element_by_id(b_w, panel), panel_box);
  attribute_set(arena, footnotes, AttributeIdStyle,
                S("background-color:#f7f7f7;margin-top:5rem;padding:1rem 0.6rem;font-size:0.8em;color:#484745;"));
  // Appending moves the footnotes behind the rest of the text, and the footer added next comes
  // last.
  move_to_end(footnotes, b_w);
  content_append(b_w, element_new_by_name(arena, S("footer")));
}

PressPage *press_page(PressRun *run, DocumentRecord *document, String output_path, String source) {
  Arena *arena = run->arena;
  // Numbering starts again for each page, so its ids and links do not depend on the pages made
  // before.
  run->page.page_counter = 0;
  PressPage *page = PUSH_STRUCT(arena, PressPage);
  page->output_path = string_copy(arena, output_path);
  page->source = source;
  page->document = document;
  page->title = page_title(arena, &document->result, output_path);
  HtmlNode *root = html_node_new(arena, HtmlKindRoot, 0, String{}, String{}, 0);
  page->tree.root = root;
  HtmlNode *doctype = element_new_by_id(arena, TagIdDoctype, String{});
  attribute_set(arena, doctype, AttributeIdHtml, String{});
  html_append(root, doctype);
  HtmlNode *html = element_new_by_id(arena, TagIdHtml, String{});
  attribute_set(arena, html, AttributeIdStyle, S("font-size:18px;"));
  attribute_set(arena, html, AttributeIdLang, S("en"));
  html_append(root, html);

  HtmlNode *head = press_head(arena, run->site.site_root, press_tag_print_mode(run));
  content_append(html, head);
  // This rule clears the browser's own styling from the elements; the stylesheets after it build
  // the look up again.
  content_append(head, style_element(arena, S("*{all:unset;}")));
  // The first page of a run may also write the stylesheet files here. Both texts are embedded in
  // the page itself, so it does not have to load them.
  content_append(head, style_element(arena, default_stylesheet(run, arena)));
  content_append(head, style_element(arena, tag_stylesheet(run, arena)));
  content_append(head, element_new_by_id(arena, TagIdTitle, page->title));
  HtmlNode *body = element_new_by_id(arena, TagIdBody, String{});
  content_append(html, body);
  HtmlNode *top = region(arena, S("top"), String{});
  HtmlNode *b_w = region(arena, S("b_w"), String{});
  content_append(body, top);
  content_append(body, b_w);
  content_append(body, region(arena, S("bottom"), S("padding:1rem 2rem;")));

  // The document's own table of contents and footnote list become the
  // "toc" and "fn_l" navs in "b_w".
  ParseResult *result = &document->result;
  RenderOptions earlier = {RenderLayoutEarlier};
  ImageSizes image_sizes = read_image_sizes(arena, &run->site, result);
  // The renderer reads the sizes through this pointer to a local, so it is cleared once the
  // rendering is done and cannot outlast this call.
  run->page.image_sizes = &image_sizes;
  render_nodes(&run->page, result->root, result, b_w, 0, 0, html_nil(), &earlier);
  run->page.image_sizes = 0;
  // The navs are taken while they still are direct children of the region; rearrange moves them
  // afterwards.
  HtmlNode *toc = region_nav(b_w, S("toc"));
  HtmlNode *footnotes = region_nav(b_w, S("fn_l"));
  add_raw_view_link(arena, b_w, output_path);

  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList rules = {};
  toggle_rules(scratch.arena, &rules);
  // Toggle rules come last in the head, so they win over equally strong rules of the stylesheets.
  content_append(head, style_element(arena, string_join(scratch.arena, &rules, 0)));
  scratch_end(scratch);
  rearrange(arena, body, top, b_w, toc, footnotes);
  // The page is neither written nor added to the run's list here; that is left to the caller.
  return page;
}

ParseOptions press_parse_options(String site_root) {
  ParseOptions options = {};
  options.site_root = site_root;
  options.ignore_toc_key = 1;
  options.keep_angles_in_code = 1;
  options.add_toc_and_footnote_lists = 1;
  return options;
}

// An empty code fence parsed as a document of its own: the raw view's page
// is made around its code block.
static ParseResult parse_empty_code_block(Arena *arena, String site_root, String raw_path) {
  String text = S("```\n```");
  TokenArray tokens = lex_document(arena, text);
  ParseOptions options = press_parse_options(site_root);
  return parse_document(arena, text, tokens, &options);
}

static HtmlNode *first_with_class(HtmlNode *root, String name) {
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    // The whole class value is compared, so an element with a second class beside this one does
    // not match.
    if (html_is_element(node) && string_equal(attribute_value(node, AttributeIdClass), name)) return node;
  }
  return html_nil();
}

// The view shows the source exactly as written: parsed as the code block it
// stands for, it would lose its backslashes (the lexer reads them as
// escapes), so the page is made from an empty code block whose element then
// takes the whole source as one text.
PressPage *press_raw_page(PressRun *run, const PressPage *page) {
  Arena *arena = run->arena;
  // The same function makes the link in the document panel, so the link and the file agree.
  String raw_path = raw_page_path(arena, page->output_path);
  DocumentRecord *raw = PUSH_STRUCT(arena, DocumentRecord);
  raw->source_path = raw_path;
  raw->result = parse_empty_code_block(arena, run->site.site_root, raw_path);
  PressPage *view = press_page(run, raw, raw_path, page->source);
  HtmlNode *root = view->tree.root;
  HtmlNode *code = first_with_class(root, S("bl_"));
  if (!html_is_nil(code)) {
    content_clear(code);
    text_append(arena, code, page->source);
    // As a script of type "text/plain" the source is neither run nor read as markup by the
    // browser. Its default hiding of script elements is lifted by the "all:unset" rule in the
    // head.
    element_retag(code, TagIdScript);
    attribute_set(arena, code, AttributeIdType, S("text/plain"));
    // The code block's own style is removed so that the text can fill the window.
    replace_style(arena, code,
                  S("color:black;width:fit-content;min-width:100vw;height:fit-content;min-height:100vh;padding:0;margin:0"));
  }
  HtmlNode *b_w = element_by_id(root, S("b_w"));
  attribute_set(arena, b_w, AttributeIdStyle, S("background-color:#f1f1f1;"));
  // Both styles are kept: setting the second adds it to the first.
  attribute_set(arena, b_w, AttributeIdStyle, S("padding:2rem;"));
  HtmlNode *top = element_by_id(root, S("top"));
  attribute_set(arena, top, AttributeIdStyle, S("padding:0;margin:0;"));
  HtmlNode *back = element_new_by_id(arena, TagIdA, S("return"));
  class_add(arena, back, S("btn"));
  attribute_set(arena, back, AttributeIdStyle, S("font-size:0.9rem;position:fixed;top:0;left:0;"));
  attribute_set(arena, back, AttributeIdHref, page->output_path);
  content_append(top, back);
  return view;
}

//------------------------------------------------------------------------------
// Site index

// The page's address under the site, with "/" between its parts.
static String site_address(Arena *arena, String output_path, String root) {
  String path = output_path;
  // A path outside the site root is kept whole. With root "C:/site/", the path
  // "C:/site/website/zet/a.html" leaves the parts "website", "zet" and "a.html".
  if (root.size && string_starts_with(path, root)) path = string_skip(path, root.size);
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList parts = split_path(scratch.arena, path);
  StringList kept = {};
  for (StringNode *part = parts.first; part; part = part->next) {
    // Empty parts, such as those from doubled separators, would otherwise put a doubled slash in
    // the address.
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

static void replace_head(PressRun *run, Arena *arena, HtmlNode *root) {
  HtmlNode *html = first_by_tag(root, TagIdHtml);
  if (html_is_nil(html)) return;
  HtmlNode *head = press_head(arena, run->site.site_root, press_tag_print_mode(run));
  content_append(head, style_element(arena, default_stylesheet(run, arena)));
  content_append(head, style_element(arena, tag_stylesheet(run, arena)));
  HtmlNode *old = first_by_tag(html, TagIdHead);
  if (html_is_nil(old)) {
    html_insert(html, head, HtmlInsertContentFront);
    return;
  }
  // The old head marks the place, so the new one goes in after it before it is taken out. Nothing
  // of the old head's content is carried over.
  html_insert(old, head, HtmlInsertAfter);
  html_detach(old);
}

void update_site_index(PressRun *run) {
  const PressPageList *pages = &run->pages;
  Arena *arena = run->arena;
  String root = run->site.site_root;
  String path = site_index_path(arena, root);
  // Read from the disk: the index may be one of the pages just written.
  String text = file_read_all(arena, path);
  // A site without an index, or with an empty one, is not a failure.
  if (text.size == 0) return;
  TagParseResult parsed = parse_tag_text(arena, path, text, press_tag_print_mode(run));
  if (!parsed.well_formed) {
    report_left_as_written(run, path, text);
    return;
  }
  HtmlNode *tree = parsed.root;
  HtmlNode *zet = find_by_attribute(tree, AttributeIdId, S("wp-l-zet"));
  HtmlNode *soft = find_by_attribute(tree, AttributeIdId, S("wp-l-soft"));
  // Links from earlier runs are cleared, so the lists show the pages of this run and a repeated
  // run does not double them.
  if (!html_is_nil(zet)) content_clear(zet);
  if (!html_is_nil(soft)) content_clear(soft);
  replace_head(run, arena, tree);
  if (!html_is_nil(zet) || !html_is_nil(soft)) {
    for (PressPageNode *node = pages->first; node; node = node->next) {
      String folder = file_name(parent_folder(node->page->output_path));
      // The name of the folder directly around the page decides its list: "website/zet/a.html"
      // goes to the "wp-l-zet" list, a page in some other folder to neither. "softwares" matches
      // in upper or lower case, "zet" just as written.
      if (string_match(folder, S("softwares"), MatchCaseInsensitive)) list_page(arena, soft, node->page, root);
      if (string_equal(folder, S("zet"))) list_page(arena, zet, node->page, root);
    }
  }
  ArenaMark scratch = scratch_begin_avoiding(arena);
  // Written even when both lists are absent, since the head has been renewed.
  press_write_file(run, path, html_serialise_text(scratch.arena, tree));
  scratch_end(scratch);
}
