#include "site/page.h"

#include "foundation/format.h"
#include "site/addresses.h"
#include "site/assets.h"
#include "site/icons.h"
#include "site/menu.h"
#include "site/renderer.h"
#include "site/toc.h"
#include "zet/lexer.h"

String head_template_path(Arena *arena, String site_root) {
  return string_format(arena, "%Shtml/shared/html/default_head.html", site_root);
}

String raw_page_path(Arena *arena, String output_path) {
  return string_format(arena, "%S/raw_%S", parent_folder(output_path), file_name(output_path));
}

HtmlNode *first_by_tag(HtmlNode *root, u32 tag_id) {
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    if (html_is_element(node) && html_tag_id(node) == tag_id) return node;
  }
  return html_nil();
}

HtmlNode *element_by_id(HtmlNode *root, String id) { return find_by_attribute(root, AttributeIdId, id); }

HtmlNode *read_head_template(Arena *arena) {
  return g_site_state ? html_subtree_copy(arena, g_site_state->head_template) : html_nil();
}

// ---- Layout rules ----

// The layout in viewport units (vw of the width, vh of the height).
struct Layout {
  f64 top_bar_height;
  f64 menu_width;
  f64 top_box_width;
  f64 top_box_padding;
  f64 column_height;
  f64 left_width;
  f64 right_width;
  f64 gap;
  f64 body_width;
  f64 body_offset;
};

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

static constexpr Layout g_layout = layout_from(8.0, 65.0, 0.5, 15.0, 30.0, 2.0);

void menu_rules(Arena *arena, StringList *out) {
  const Layout &l = g_layout;
  list_push(arena, out,
            S("#menu{box-sizing:border-box;border-bottom:1px solid #efefef;display:flex;0.1rem;"
              "justify-content:space-around;}"));
  list_push_format(arena, out,
                   "#menu{margin-left:%.1fvw;width:%.1fvw;min-width:%.1fvw;padding:%.1fvw %.1fvw;min-height:%.1fvh;"
                   "height:%.1fvh;}",
                   l.top_box_width, l.menu_width, l.menu_width, l.top_box_padding, l.top_box_padding,
                   l.top_bar_height, l.top_bar_height);
}

void layout_rules(Arena *arena, StringList *out) {
  const Layout &l = g_layout;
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
  list_push_format(arena, out,
                   "#left{max-width:%.1fvw;min-width:%.1fvw;width:%.1fvw;max-height:%.1fvh;height:%.1fvh;"
                   "min-height:%.1fvh;top:%.1fvh;left:0;position:fixed;box-sizing:border-box;display:flex;"
                   "flex-direction:column;border-right:1px #efefef solid;padding:0.4rem 0.6rem;}",
                   l.left_width, l.left_width, l.left_width, l.column_height, l.column_height, l.column_height,
                   l.top_bar_height);
  list_push_format(arena, out,
                   "#right{max-width:%.1fvw;min-width:%.1fvw;width:%.1fvw;max-height:%.1fvh;height:%.1fvh;"
                   "min-height:%.1fvh;top:%.1fvh;right:0;position:fixed;box-sizing:border-box;display:flex;"
                   "flex-direction:column;border-left:1px #efefef solid;z-index:-1;padding:0.4rem 0.6rem;}",
                   l.right_width, l.right_width, l.right_width, l.column_height, l.column_height, l.column_height,
                   l.top_bar_height);
  list_push_format(arena, out,
                   "#b_w{margin-left:%.1fvw;min-width:%.1fvw;width:%.1fvw;max-width:%.1fvw;box-sizing:border-box;}",
                   l.body_offset, l.body_width, l.body_width, l.body_width);
}

// ---- Skeleton ----

static constexpr StringLiteral g_regions[] = {
    "top_middle_page", "top_left", "top_right", "left", "right", "b_w",
};

static HtmlNode *element_with(Arena *arena, u32 tag_id, u32 attribute_id, String value, String text = String{}) {
  HtmlNode *element = element_new_by_id(arena, tag_id, text);
  attribute_set(arena, element, attribute_id, value);
  return element;
}

// The body is placed last, so lookups before that search it too.
static HtmlNode *find_in_page(HtmlNode *root, HtmlNode *body, String id) {
  HtmlNode *found = element_by_id(root, id);
  return html_is_nil(found) ? element_by_id(body, id) : found;
}

static void add_script(Arena *arena, HtmlNode *head, HtmlNode *body) {
  SiteState *site = g_site_state;
  String script = site->dev_js ? S("/shared/javascript/website/website_shared.js")
                               : S("/shared/javascript/website/website_shared.min.js");
  String address = page_address(arena, script);
  HtmlNode *preload = element_with(arena, TagIdLink, AttributeIdRel, S("preload"));
  attribute_set(arena, preload, attribute_by_name(S("as"))->id, S("script"));
  attribute_set(arena, preload, AttributeIdHref, address);
  content_append(head, preload);
  HtmlNode *loader = element_with(arena, TagIdScript, AttributeIdSrc, address);
  attribute_set(arena, loader, attribute_by_name(S("defer"))->id, String{});
  content_append(body, loader);
}

static HtmlNode *warning_banner(Arena *arena) {
  HtmlNode *banner = element_with(arena, TagIdDiv, AttributeIdStyle,
                                  S("z-index:3;font-size:0.6rem;text-align:center;left:0;display:none;top:0;"
                                    "position:fixed;min-width:100vw;width:100vw;max-width:100vw;"));
  attribute_set(arena, banner, AttributeIdId, S("warn-ban"));
  HtmlNode *text = element_new_by_id(arena, TagIdP,
                                     S("Warning: the layout for smartphone is not done, it is highly recommended "
                                       "to use desktop to access this website."));
  attribute_set(arena, text, AttributeIdStyle, S("color:#8b0000;background-color:#ffd60d;width:100%;font-weight:600;"));
  content_append(banner, text);
  return banner;
}

void build_page_skeleton(Arena *arena, PageRecord *page) {
  if (html_is_nil(page->root)) page->root = html_node_new(arena, HtmlKindRoot, 0, String{}, String{}, 0);
  HtmlNode *root = page->root;
  if (html_is_nil(first_by_tag(root, TagIdDoctype))) {
    html_append(root, element_with(arena, TagIdDoctype, AttributeIdHtml, String{}));
  }
  HtmlNode *html = first_by_tag(root, TagIdHtml);
  if (html_is_nil(html)) {
    html = element_with(arena, TagIdHtml, AttributeIdLang, S("en"));
    html_append(root, html);
  }
  HtmlNode *head = first_by_tag(root, TagIdHead);
  if (html_is_nil(head)) {
    head = read_head_template(arena);
    // A template without any element still gives the page a head.
    if (html_is_nil(head)) head = element_new_by_id(arena, TagIdHead, String{});
    content_append(html, head);
  }
  HtmlNode *body = first_by_tag(root, TagIdBody);
  if (html_is_nil(body)) body = element_new_by_id(arena, TagIdBody, String{});
  if (g_site_state && g_site_state->js) add_script(arena, head, body);
  HtmlNode *viewport = element_with(arena, TagIdMeta, AttributeIdName, S("viewport"));
  attribute_set(arena, viewport, AttributeIdContent, S("width=device-width, initial-scale=1.0"));
  content_append(head, viewport);
  content_append(head, element_with(arena, TagIdStyle, AttributeIdClass, S("internal")));
  content_append(body, warning_banner(arena));
  for (StringLiteral region : g_regions) {
    String id = string_from_literal(region);
    if (!html_is_nil(find_in_page(root, body, id))) continue;
    HtmlNode *div = element_with(arena, TagIdDiv, AttributeIdId, id);
    if (string_equal(id, S("b_w"))) attribute_set(arena, div, AttributeIdStyle, S("overflow-x:auto;margin-top:2rem;"));
    content_append(body, div);
  }
  if (html_is_nil(find_in_page(root, body, S("menu")))) {
    html_insert(body, read_menu_template(arena), HtmlInsertContentFront);
  }
  u32 footer = tag_by_name(S("footer"))->id;
  if (html_is_nil(first_by_tag(root, footer)) && html_is_nil(first_by_tag(body, footer))) {
    content_append(body, element_new_by_id(arena, footer, String{}));
    content_append(html, body);
  }
}

// ---- Skeleton copies ----

static PageRegions regions_of(HtmlNode *root) {
  PageRegions regions = {};
  regions.at[RegionHead] = first_by_tag(root, TagIdHead);
  regions.at[RegionBody] = first_by_tag(root, TagIdBody);
  regions.at[RegionTopMiddle] = element_by_id(root, S("top_middle_page"));
  regions.at[RegionTopLeft] = element_by_id(root, S("top_left"));
  regions.at[RegionTopRight] = element_by_id(root, S("top_right"));
  regions.at[RegionLeft] = element_by_id(root, S("left"));
  regions.at[RegionRight] = element_by_id(root, S("right"));
  regions.at[RegionBodyColumn] = element_by_id(root, S("b_w"));
  regions.at[RegionMenu] = element_by_id(root, S("menu"));
  return regions;
}

static HtmlNode *fresh_skeleton(Arena *arena) {
  PageRecord page = {};
  page.root = html_node_new(arena, HtmlKindRoot, 0, String{}, String{}, 0);
  build_page_skeleton(arena, &page);
  return page.root;
}

static SkeletonSource skeleton_source_now(const SiteState *site) {
  return SkeletonSource{site->head_template, site->menu_template, site->js, site->dev_js,
                        g_run_settings && g_run_settings->deploy};
}

static bool same_source(const SkeletonSource &a, const SkeletonSource &b) {
  return a.head_template == b.head_template && a.menu_template == b.menu_template && a.js == b.js &&
         a.dev_js == b.dev_js && a.deploy == b.deploy;
}

static bool lies_in(const void *at, String memory) {
  return (const u8 *)at >= memory.data && (const u8 *)at < memory.data + memory.size;
}

// The stretch of the arena's memory from begin to its position, when the
// skeleton's nodes all lie in it; empty otherwise.
static String skeleton_stretch(Arena *arena, u8 *begin, HtmlNode *root) {
  if (arena->current != arena) return String{};  // a second block: not one stretch
  String memory = {begin, (u64)((u8 *)arena + arena_pos(arena) - begin)};
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    if (!lies_in(node, memory)) return String{};
  }
  return memory;
}

// The skeleton of a document page depends only on the run's templates and
// settings, so it is built once, in memory of its own that lives as long as
// the run, and copied for each page; the copy knows its regions without
// looking for them.
void page_skeleton_prepare(void) {
  SiteState *site = g_site_state;
  if (!site || !g_run_settings) return;
  SkeletonSource source = skeleton_source_now(site);
  if (site->page_skeleton && same_source(site->skeleton_source, source)) return;
  Arena *arena = arena_create_sized(MB(64), KB(64));
  u8 *begin = (u8 *)arena + arena_pos(arena);
  site->page_skeleton = fresh_skeleton(arena);
  site->skeleton_memory = skeleton_stretch(arena, begin, site->page_skeleton);
  site->skeleton_regions = regions_of(site->page_skeleton);
  site->skeleton_source = source;
}

static HtmlNode *moved(HtmlNode *node, String memory, s64 delta) {
  return lies_in(node, memory) ? (HtmlNode *)((u8 *)node + delta) : node;
}

// The copy of a skeleton whose nodes fill one stretch of memory: the stretch
// copied whole, then every link between its nodes moved by the distance
// between the two stretches. Texts stay shared with the skeleton.
static HtmlNode *copy_of_stretch(Arena *arena, const SiteState *site, PageRegions *regions) {
  String memory = site->skeleton_memory;
  u8 *copy = (u8 *)arena_push(arena, memory.size, 64);
  memcpy(copy, memory.data, memory.size);
  s64 delta = copy - memory.data;
  HtmlNode *root = site->page_skeleton;
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    HtmlNode *to = (HtmlNode *)((u8 *)node + delta);
    to->next = moved(node->next, memory, delta);
    to->prev = moved(node->prev, memory, delta);
    to->parent = moved(node->parent, memory, delta);
    to->first_child = moved(node->first_child, memory, delta);
    to->last_child = moved(node->last_child, memory, delta);
  }
  for (u32 i = 0; i < RegionCount; ++i) regions->at[i] = moved(site->skeleton_regions.at[i], memory, delta);
  return moved(root, memory, delta);
}

static HtmlNode *page_skeleton_copy(Arena *arena, PageRegions *regions) {
  SiteState *site = g_site_state;
  if (!site || !g_run_settings) {
    HtmlNode *root = fresh_skeleton(arena);
    *regions = regions_of(root);
    return root;
  }
  page_skeleton_prepare();
  if (site->skeleton_memory.size) return copy_of_stretch(arena, site, regions);
  return html_subtree_copy_tracking(arena, site->page_skeleton, site->skeleton_regions.at, regions->at, RegionCount);
}

// ---- Page assembly ----

static constexpr u64 g_title_word_exclusions = DocFlag::LinkRemote | DocFlag::LinkLocal | DocFlag::LinkBroken |
                                              DocFlag::StrongOpen | DocFlag::StrongClose | DocFlag::EmphasisOpen |
                                              DocFlag::EmphasisClose | DocFlag::Bold | DocFlag::Emphasised;

// The words of the title keyword; the source file's name without its
// extension when none of them is plain text.
static String page_title(Arena *arena, const DocumentRecord *document) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList pieces = {};
  DocNode *title = document->result.title;
  if (!node_is_nil(title)) {
    for (DocNode *word = title->first_child; !node_is_nil(word); word = word->next) {
      if (word->kind != DocKind::Word || (word->flags & g_title_word_exclusions)) continue;
      list_push(scratch.arena, &pieces, word->source_text);
      if (word->flags & DocFlag::SpaceAfter) list_push(scratch.arena, &pieces, S(" "));
    }
  }
  String text = string_join(arena, &pieces, 0);
  scratch_end(scratch);
  if (text.size == 0) text = string_copy(arena, chop_extension(file_name(document->source_path)));
  return text;
}

// One raw-view link for all outputs: each ".html" output gives it the
// address of its raw view, one more style copy and one more pencil.
static void add_raw_view_link(Arena *arena, const DocumentRecord *document, HtmlNode *top_left) {
  HtmlNode *link = element_new_by_id(arena, TagIdA, String{});
  content_append(top_left, link);
  for (StringNode *output = document->result.output_paths.first; output; output = output->next) {
    String name = file_name(output->string);
    if (string_find(name, S(".html"), 0, MatchCaseInsensitive) >= name.size) continue;
    attribute_set(arena, link, AttributeIdHref, page_address(arena, raw_page_path(arena, output->string)));
    // The target is one value however many outputs there are.
    attribute_remove(link, AttributeIdTarget);
    attribute_set(arena, link, AttributeIdTarget, S("_blank"));
    attribute_set(arena, link, AttributeIdStyle, S("margin:0;padding:0.3rem;0.3rem;"));
    content_append(link, icon_element(arena, IconPencil));
  }
}

// The document's metadata panel and its switch move to the top-left box.
static void move_document_panel(Arena *arena, HtmlNode *body_column, HtmlNode *top_left) {
  HtmlNode *panel = element_new_by_id(arena, TagIdDiv, String{});
  attribute_set(arena, panel, AttributeIdStyle, S("display:flex;flex-direction:column;width:100%;"));
  content_append(top_left, panel);
  String prefix = node_class_prefix(DocKind::ContextDocument, 0);
  HtmlNode *toggle = element_by_id(body_column, string_format(arena, "toggle-checkbox_%S", prefix));
  HtmlNode *content = element_by_id(body_column, prefix);
  if (!html_is_nil(toggle)) content_append(panel, toggle);
  if (!html_is_nil(content)) content_append(panel, content);
}

PageRecord *assemble_page(Arena *arena, const DocumentRecord *document, String output_path, String source) {
  SiteState *site = g_site_state;
  site->page_counter = 0;
  PageRecord *page = PUSH_STRUCT(arena, PageRecord);
  page->root = page_skeleton_copy(arena, &page->regions);
  page->root->source_text = source;
  HtmlNode *head = page->regions.at[RegionHead];
  HtmlNode *body = page->regions.at[RegionBody];
  HtmlNode *top_middle = page->regions.at[RegionTopMiddle];
  HtmlNode *top_left = page->regions.at[RegionTopLeft];
  HtmlNode *top_right = page->regions.at[RegionTopRight];
  HtmlNode *body_column = page->regions.at[RegionBodyColumn];
  const ParseResult *result = &document->result;

  page->title = page_title(arena, document);
  content_append(head, element_new_by_id(arena, TagIdTitle, page->title));

  bool show_toc = !toc_is_none(result->toc);
  HtmlNode *toc = show_toc && result->headings.count ? build_toc(arena, result) : html_nil();

  HtmlNode *bottom = element_with(arena, TagIdDiv, AttributeIdId, S("bottom"));
  attribute_set(arena, bottom, AttributeIdStyle, S("padding:1rem 2rem;"));
  content_append(body, bottom);

  if (!node_is_nil(result->root)) render_nodes(arena, result->root, result, body_column, 0, 0, toc);

  HtmlNode *title_heading = find_by_tag_and_mark(body_column, TagIdH1, 0);
  if (!html_is_nil(title_heading)) {
    html_insert(top_middle, title_heading, HtmlInsertContentFront);
    attribute_remove(title_heading, AttributeIdId);
  }
  add_raw_view_link(arena, document, top_left);
  if (show_toc) place_toc(arena, toc, top_right);
  if (result->footnotes.count) render_footnotes(arena, result, body_column);
  move_document_panel(arena, body_column, top_left);
  return page;
}

// ---- Raw view ----

static HtmlNode *first_with_class(HtmlNode *root, String name) {
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    if (html_is_element(node) && string_equal(attribute_value(node, AttributeIdClass), name)) return node;
  }
  return html_nil();
}

// An empty code fence parsed as a document of its own: the raw view's page
// is assembled around its code block.
static ParseResult parse_empty_code_block(Arena *arena, String raw_path) {
  String text = S("```\n```");
  TokenArray tokens = lex_document(arena, text);
  ParseOptions options = {};
  options.site_root = run_site_root();
  return parse_document(arena, text, tokens, &options);
}

// The view shows the source exactly as written. Parsed as the code block it
// stands for, it would lose its backslashes (the lexer reads them as
// escapes) and cost a second parse of every document; so the page is
// assembled from an empty code block, whose element then takes the whole
// source as one text.
PageRecord *assemble_raw_page(Arena *arena, String source, const DocumentRecord *document, String raw_path) {
  String text = string_format(arena, "```\n%S```", source);
  DocumentRecord copy = *document;
  copy.source_path = raw_path;
  copy.result = parse_empty_code_block(arena, raw_path);
  PageRecord *page = assemble_page(arena, &copy, raw_path, text);
  page->output_path = raw_path;
  HtmlNode *root = page->root;
  static constexpr PageRegion detached[] = {RegionLeft, RegionMenu, RegionRight};
  for (PageRegion region : detached) html_detach(page->regions.at[region]);
  HtmlNode *body_column = page->regions.at[RegionBodyColumn];
  attribute_remove(body_column, AttributeIdStyle);
  attribute_set(arena, body_column, AttributeIdStyle, S("margin:3rem 0 0 4rem;"));
  attribute_set(arena, page->regions.at[RegionTopMiddle], AttributeIdStyle, S("padding:0;margin:0;"));

  HtmlNode *code = first_with_class(root, S("blo"));
  if (!html_is_nil(code)) {
    content_clear(code);
    text_append(arena, code, source);
    element_retag(code, TagIdScript);
    attribute_set(arena, code, AttributeIdType, S("text/plain"));
    attribute_set(arena, code, AttributeIdStyle,
                  S("color:black;width:fit-content;min-width:100vw;height:fit-content;min-height:100vh;"
                    "padding:0.5rem;margin:0;font-size:0.7rem;font-family:'Fira Code';user-select:all;"
                    "cursor: pointer;"));
  }
  HtmlNode *back = element_new_by_id(arena, TagIdA, String{});
  HtmlNode *icon = icon_element(arena, IconLeftDir);
  attribute_set(arena, icon, AttributeIdStyle, S("background-color:#dfddda;padding:0.5rem 0.9rem;border-radius:0.3rem;"));
  content_append(back, icon);
  attribute_set(arena, back, AttributeIdHref, page_address(arena, string_replace_all(arena, raw_path, S("/raw_"), S("/"))));
  attribute_set(arena, back, AttributeIdStyle, S("font-size:1rem;margin:0;"));
  content_append(page->regions.at[RegionTopLeft], back);
  return page;
}
