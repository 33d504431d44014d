#include "site/page.h"

#include "foundation/format.h"
#include "html/escape.h"
#include "html/serialise.h"
#include "site/addresses.h"
#include "site/icons.h"
#include "site/page_writer.h"
#include "site/presentation.h"
#include "site/renderer.h"
#include "site/toc.h"
#include "zet/lexer.h"

String raw_page_path(Arena *arena, String output_path) {
  String folder = parent_folder(output_path);
  if (folder.size == output_path.size) return string_format(arena, "raw_%S", output_path);
  return string_format(arena, "%S/raw_%S", folder, file_name(output_path));
}

HtmlNode *first_by_tag(HtmlNode *root, u32 tag_id) {
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    if (html_is_element(node) && html_tag_id(node) == tag_id) return node;
  }
  return html_nil();
}

HtmlNode *element_by_id(HtmlNode *root, String id) { return find_by_attribute(root, AttributeIdId, id); }

// Copies of the run's head and menu, or nil.
static HtmlNode *head_template_copy(PageContext *context) {
  return context->templates ? html_subtree_copy(context->arena, context->templates->head) : html_nil();
}

static HtmlNode *menu_template_copy(PageContext *context) {
  return context->templates ? html_subtree_copy(context->arena, context->templates->menu) : html_nil();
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

// The elements the skeleton generates on every page: the script with its
// preload link, the viewport, the internal style, the banner. A new page
// gets each; a page completed into the skeleton (the index page built on a
// document's page) gets those it lacks.
enum SkeletonFill : u32 {
  SkeletonFillNew = 0,
  SkeletonFillMissing = 1,
};

static bool element_in(HtmlNode *root, u32 tag_id, u32 attribute_id, String value) {
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    if (html_tag_id(node) == tag_id && string_equal(attribute_value(node, attribute_id), value)) return true;
  }
  return false;
}

static bool internal_style_in(HtmlNode *head) {
  for (HtmlNode *node = head; !html_is_nil(node); node = preorder_next(node, head).node) {
    if (html_tag_id(node) == TagIdStyle && class_has(node, S("internal"))) return true;
  }
  return false;
}

static void add_script(Arena *arena, const SiteOptions *options, HtmlNode *head, HtmlNode *body, u32 fill) {
  String script = options->dev_js ? S("/shared/javascript/website/website_shared.js")
                                  : S("/shared/javascript/website/website_shared.min.js");
  String address = page_address(arena, options, script);
  if (fill == SkeletonFillNew || !element_in(head, TagIdLink, AttributeIdHref, address)) {
    HtmlNode *preload = element_with(arena, TagIdLink, AttributeIdRel, S("preload"));
    attribute_set(arena, preload, attribute_by_name(S("as"))->id, S("script"));
    attribute_set(arena, preload, AttributeIdHref, address);
    content_append(head, preload);
  }
  if (fill == SkeletonFillNew || !element_in(body, TagIdScript, AttributeIdSrc, address)) {
    HtmlNode *loader = element_with(arena, TagIdScript, AttributeIdSrc, address);
    attribute_set(arena, loader, attribute_by_name(S("defer"))->id, String{});
    content_append(body, loader);
  }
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

// A meta that declares the page's encoding: with a charset, or the
// content type given as an HTTP header.
static bool declares_charset(HtmlNode *element) {
  if (!html_is_element(element) || html_tag_id(element) != TagIdMeta) return false;
  if (!html_is_nil(attribute_find(element, AttributeIdCharset))) return true;
  String header = attribute_value(element, attribute_by_name(S("http-equiv"))->id);
  return string_match(header, S("content-type"), MatchCaseInsensitive);
}

void head_charset_first(Arena *arena, HtmlNode *head) {
  if (html_is_nil(head)) return;
  HtmlNode *declaration = html_nil();
  for (HtmlNode *child = related(head, HtmlKindContent)->first_child; !html_is_nil(child); child = child->next) {
    if (declares_charset(child)) {
      declaration = child;
      break;
    }
  }
  if (html_is_nil(declaration)) {
    declaration = element_with(arena, TagIdMeta, AttributeIdCharset, S("utf-8"));
  } else {
    html_detach(declaration);
  }
  html_insert(head, declaration, HtmlInsertContentFront);
}

static void fill_page_skeleton(PageContext *context, PageRecord *page, u32 fill) {
  Arena *arena = context->arena;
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
    head = head_template_copy(context);
    // A template without any element still gives the page a head.
    if (html_is_nil(head)) head = element_new_by_id(arena, TagIdHead, String{});
    content_append(html, head);
  }
  head_charset_first(arena, head);
  HtmlNode *body = first_by_tag(root, TagIdBody);
  if (html_is_nil(body)) body = element_new_by_id(arena, TagIdBody, String{});
  bool all = fill == SkeletonFillNew;
  if (context->options->js) add_script(arena, context->options, head, body, fill);
  if (all || !element_in(head, TagIdMeta, AttributeIdName, S("viewport"))) {
    HtmlNode *viewport = element_with(arena, TagIdMeta, AttributeIdName, S("viewport"));
    attribute_set(arena, viewport, AttributeIdContent, S("width=device-width, initial-scale=1.0"));
    content_append(head, viewport);
  }
  if (all || !internal_style_in(head)) content_append(head, element_with(arena, TagIdStyle, AttributeIdClass, S("internal")));
  if (all || html_is_nil(find_in_page(root, body, S("warn-ban")))) content_append(body, warning_banner(arena));
  for (StringLiteral region : g_regions) {
    String id = string_from_literal(region);
    if (!html_is_nil(find_in_page(root, body, id))) continue;
    HtmlNode *div = element_with(arena, TagIdDiv, AttributeIdId, id);
    if (string_equal(id, S("b_w"))) attribute_set(arena, div, AttributeIdStyle, S("overflow-x:auto;margin-top:2rem;"));
    content_append(body, div);
  }
  if (html_is_nil(find_in_page(root, body, S("menu")))) {
    html_insert(body, menu_template_copy(context), HtmlInsertContentFront);
  }
  u32 footer = tag_by_name(S("footer"))->id;
  if (html_is_nil(first_by_tag(root, footer)) && html_is_nil(first_by_tag(body, footer))) {
    content_append(body, element_new_by_id(arena, footer, String{}));
    content_append(html, body);
  }
}

void build_page_skeleton(PageContext *context, PageRecord *page) { fill_page_skeleton(context, page, SkeletonFillNew); }

void complete_page_skeleton(PageContext *context, PageRecord *page) {
  fill_page_skeleton(context, page, SkeletonFillMissing);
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

static HtmlNode *fresh_skeleton(PageContext *context) {
  PageRecord page = {};
  page.root = html_node_new(context->arena, HtmlKindRoot, 0, String{}, String{}, 0);
  build_page_skeleton(context, &page);
  return page.root;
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
// options, so it is built once, in memory of its own that lives as long as
// the templates, and copied for each page; the copy knows its regions
// without looking for them.
PageSkeleton page_skeleton_make(const SiteOptions *options, const SiteTemplates *templates) {
  PageSkeleton skeleton = {};
  skeleton.arena = arena_create_sized(MB(64), KB(64));
  u8 *begin = (u8 *)skeleton.arena + arena_pos(skeleton.arena);
  PageContext context = page_context_make(skeleton.arena, options, templates);
  skeleton.root = fresh_skeleton(&context);
  skeleton.memory = skeleton_stretch(skeleton.arena, begin, skeleton.root);
  skeleton.regions = regions_of(skeleton.root);
  return skeleton;
}

// The stretch copy below copies every node byte for byte and then moves the
// five links between nodes; every other field is a value or points outside
// the stretch (the schema rows, texts shared with the skeleton). A field
// added to the node must be looked at here: these fail to compile until it
// is.
static_assert(offsetof(HtmlNode, next) == 0 && offsetof(HtmlNode, prev) == 8 && offsetof(HtmlNode, parent) == 16 &&
                  offsetof(HtmlNode, first_child) == 24 && offsetof(HtmlNode, last_child) == 32,
              "the skeleton copy moves these five links");
static_assert(offsetof(HtmlNode, tag) == 40 && offsetof(HtmlNode, attribute) == 48 && offsetof(HtmlNode, kind) == 56 &&
                  offsetof(HtmlNode, mark) == 60 && offsetof(HtmlNode, flags) == 64 && offsetof(HtmlNode, text) == 72 &&
                  offsetof(HtmlNode, source_text) == 88 && offsetof(HtmlNode, offset) == 104 &&
                  offsetof(HtmlNode, span) == 112 && offsetof(HtmlNode, child_count) == 120 && sizeof(HtmlNode) == 128,
              "a node field was added, moved or removed: check whether the skeleton copy must move it");

static HtmlNode *moved(HtmlNode *node, String memory, s64 delta) {
  return lies_in(node, memory) ? (HtmlNode *)((u8 *)node + delta) : node;
}

// The copy of a tree whose nodes fill one stretch of memory: the stretch
// copied whole, then every link between its nodes moved by the distance
// between the two stretches; each of the given nodes is found in the copy.
// Texts stay shared with the original.
static HtmlNode *copy_of_stretch(Arena *arena, String memory, HtmlNode *root, HtmlNode *const *from, HtmlNode **to,
                                 u32 count) {
  // The copy starts at the same place within a 64-byte line as the
  // stretch, so every node in it keeps its alignment.
  u64 phase = (u64)(uintptr_t)memory.data & 63;
  u8 *copy = (u8 *)arena_push(arena, memory.size + phase, 64) + phase;
  memcpy(copy, memory.data, memory.size);
  s64 delta = copy - memory.data;
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    HtmlNode *moved_node = (HtmlNode *)((u8 *)node + delta);
    moved_node->next = moved(node->next, memory, delta);
    moved_node->prev = moved(node->prev, memory, delta);
    moved_node->parent = moved(node->parent, memory, delta);
    moved_node->first_child = moved(node->first_child, memory, delta);
    moved_node->last_child = moved(node->last_child, memory, delta);
  }
  for (u32 i = 0; i < count; ++i) to[i] = moved(from[i], memory, delta);
  return moved(root, memory, delta);
}

// Without the run's templates (a page built on its own) the skeleton is
// built in place.
static HtmlNode *page_skeleton_copy(PageContext *context, PageRegions *regions) {
  const PageSkeleton *skeleton = context->templates ? &context->templates->skeleton : 0;
  if (!skeleton || !skeleton->root) {
    HtmlNode *root = fresh_skeleton(context);
    *regions = regions_of(root);
    return root;
  }
  if (skeleton->memory.size) {
    return copy_of_stretch(context->arena, skeleton->memory, skeleton->root, skeleton->regions.at, regions->at,
                           RegionCount);
  }
  return html_subtree_copy_tracking(context->arena, skeleton->root, skeleton->regions.at, regions->at, RegionCount);
}

// ---- Page assembly ----

String page_title(Arena *arena, const ParseResult *document, String fallback_path) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList pieces = {};
  DocNode *title = document->title;
  if (!node_is_nil(title)) {
    for (DocNode *word = title->first_child; !node_is_nil(word); word = word->next) {
      if (word->kind != DocKind::Word) continue;
      // A closing "_" or "__" is left out, the blank after it is not.
      bool shown = !(word->flags & k_markup_word_flags);
      bool closing = (word->flags & (DocFlag::StrongClose | DocFlag::EmphasisClose)) != 0;
      if (shown) list_push(scratch.arena, &pieces, word->source_text);
      if ((shown || closing) && (word->flags & DocFlag::SpaceAfter)) list_push(scratch.arena, &pieces, S(" "));
    }
  }
  String text = string_join(arena, &pieces, 0);
  scratch_end(scratch);
  if (text.size == 0) text = string_copy(arena, chop_extension(file_name(fallback_path)));
  return text;
}

bool output_gets_pages(const SiteOptions *options, String output_path) {
  return output_path.size && string_equal(file_extension(output_path), S("html")) &&
         path_inside_folder(output_path, options->site_root);
}

// One raw-view link for all outputs: each output that gets a raw view gives
// it the address of that view, one more style copy and one more pencil.
static void add_raw_view_link(Arena *arena, const SiteOptions *options, const DocumentRecord *document,
                              HtmlNode *top_left) {
  HtmlNode *link = element_new_by_id(arena, TagIdA, String{});
  content_append(top_left, link);
  for (StringNode *output = document->result.output_paths.first; output; output = output->next) {
    if (!output_gets_pages(options, output->string)) continue;
    attribute_set(arena, link, AttributeIdHref, page_address(arena, options, raw_page_path(arena, output->string)));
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
  String prefix = class_prefix(DocKind::ContextDocument, 0);
  HtmlNode *toggle = element_by_id(body_column, string_format(arena, "toggle-checkbox_%S", prefix));
  HtmlNode *content = element_by_id(body_column, prefix);
  if (!html_is_nil(toggle)) content_append(panel, toggle);
  if (!html_is_nil(content)) content_append(panel, content);
}

PageRecord *assemble_page(PageContext *context, const DocumentRecord *document, String output_path, String source) {
  Arena *arena = context->arena;
  page_context_start_page(context);
  PageRecord *page = PUSH_STRUCT(arena, PageRecord);
  page->root = page_skeleton_copy(context, &page->regions);
  page->root->source_text = source;
  HtmlNode *head = page->regions.at[RegionHead];
  HtmlNode *body = page->regions.at[RegionBody];
  HtmlNode *top_middle = page->regions.at[RegionTopMiddle];
  HtmlNode *top_left = page->regions.at[RegionTopLeft];
  HtmlNode *top_right = page->regions.at[RegionTopRight];
  HtmlNode *body_column = page->regions.at[RegionBodyColumn];
  const ParseResult *result = &document->result;

  page->title = page_title(arena, result, document->source_path);
  content_append(head, element_new_by_id(arena, TagIdTitle, page->title));

  bool show_toc = !toc_is_none(result->toc);
  HtmlNode *toc = show_toc && result->headings.count ? build_toc(context, result) : html_nil();

  HtmlNode *bottom = element_with(arena, TagIdDiv, AttributeIdId, S("bottom"));
  attribute_set(arena, bottom, AttributeIdStyle, S("padding:1rem 2rem;"));
  content_append(body, bottom);

  if (!node_is_nil(result->root)) render_nodes(context, result->root, result, body_column, 0, 0, toc);

  HtmlNode *title_heading = find_by_tag_and_mark(body_column, TagIdH1, 0);
  if (!html_is_nil(title_heading)) {
    html_insert(top_middle, title_heading, HtmlInsertContentFront);
    attribute_remove(title_heading, AttributeIdId);
  }
  add_raw_view_link(arena, context->options, document, top_left);
  if (show_toc) place_toc(arena, toc, top_right);
  if (result->footnotes.count) render_footnotes(context, result, body_column);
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
static ParseResult parse_empty_code_block(Arena *arena, String site_root, String raw_path) {
  String text = S("```\n```");
  TokenArray tokens = lex_document(arena, text);
  ParseOptions options = {};
  options.site_root = site_root;
  return parse_document(arena, text, tokens, &options);
}

// The address the raw view at raw_path links back to: its page's.
static String raw_view_back_address(Arena *arena, const SiteOptions *options, String raw_path) {
  return page_address(arena, options, string_replace_all(arena, raw_path, S("/raw_"), S("/")));
}

// The view shows the source exactly as written. Parsed as the code block it
// stands for, it would lose its backslashes (the lexer reads them as
// escapes) and cost a second parse of every document; so the page is
// assembled from an empty code block, whose element then takes the whole
// source as one text.
static PageRecord *assemble_raw_page_anew(PageContext *context, String source, const DocumentRecord *document,
                                          String raw_path) {
  Arena *arena = context->arena;
  String text = string_format(arena, "```\n%S```", source);
  DocumentRecord copy = *document;
  copy.source_path = raw_path;
  copy.result = parse_empty_code_block(arena, context->options->site_root, raw_path);
  PageRecord *page = assemble_page(context, &copy, raw_path, text);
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
  attribute_set(arena, back, AttributeIdHref, raw_view_back_address(arena, context->options, raw_path));
  attribute_set(arena, back, AttributeIdStyle, S("font-size:1rem;margin:0;"));
  content_append(page->regions.at[RegionTopLeft], back);
  return page;
}

// ---- Raw views from one skeleton ----
//
// A raw view depends on a document only through its title (the raw file's
// name), its source and its link back; the rest is the same for every
// document of a run. So the view is assembled once with marker texts in
// those three places, which are then found by their texts (wherever page
// assembly put them), and each document's view is a copy that takes its
// own three texts.

static const String g_raw_marker_folder = S("zet-raw-view-marker/");
static const String g_raw_marker_name = S("zet-raw-view-marker");
static const String g_raw_marker_source = S("zet-raw-view-marker source");

// The one node of the tree of a kind whose text is the text; nil when there
// is none or more than one.
static HtmlNode *only_node_with_text(HtmlNode *root, u32 kind, String text) {
  HtmlNode *found = html_nil();
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    if (node->kind != kind || !string_equal(node->text, text)) continue;
    if (!html_is_nil(found)) return html_nil();
    found = node;
  }
  return found;
}

// The three texts of the marker view as its serialised HTML holds them.
struct RawViewTexts {
  String at[3];  // title, source, link back
};

static RawViewTexts raw_view_texts(Arena *arena, const SiteOptions *options, String source, String raw_path) {
  RawViewTexts texts;
  texts.at[0] = chop_extension(file_name(raw_path));
  texts.at[1] = html_raw_text(arena, source, true);
  texts.at[2] = attribute_quote_escape(arena, raw_view_back_address(arena, options, raw_path));
  return texts;
}

// Cuts the serialised marker view at its three texts, each of which must
// stand exactly once in it; the source must be the only text of its script,
// as a neighbouring text would be defused together with it.
static void raw_view_serialise(RawViewSkeleton *raw, RawViewTexts markers) {
  if (!html_is_nil(raw->source->prev) || !html_is_nil(raw->source->next)) return;
  String html = html_serialise_text(raw->arena, raw->root);
  u64 at[3];
  for (u32 slot = 0; slot < 3; ++slot) {
    String marker = markers.at[slot];
    at[slot] = string_find(html, marker, 0, 0);
    if (at[slot] >= html.size || string_find(html, marker, at[slot] + 1, 0) < html.size) return;
  }
  u32 order[3] = {0, 1, 2};
  for (u32 i = 1; i < 3; ++i) {
    for (u32 k = i; k > 0 && at[order[k]] < at[order[k - 1]]; --k) {
      u32 swapped = order[k];
      order[k] = order[k - 1];
      order[k - 1] = swapped;
    }
  }
  u64 from = 0;
  for (u32 i = 0; i < 3; ++i) {
    u32 slot = order[i];
    if (at[slot] < from) return;  // two texts overlap
    raw->texts[i] = substring(html, IndexRange{from, at[slot]});
    raw->slots[i] = slot;
    from = at[slot] + markers.at[slot].size;
  }
  raw->texts[3] = string_skip(html, from);
  raw->serialised = true;
}

RawViewSkeleton raw_view_skeleton_make(const SiteOptions *options, const SiteTemplates *templates) {
  RawViewSkeleton raw = {};
  raw.arena = arena_create_sized(MB(64), KB(64));
  PageContext context = page_context_make(raw.arena, options, templates);
  String raw_path = string_format(raw.arena, "%Shtml/%Sraw_%S.html", options->site_root, g_raw_marker_folder,
                                  g_raw_marker_name);
  DocumentRecord document = {};
  document.source_path = raw_path;
  PageRecord *page = assemble_raw_page_anew(&context, g_raw_marker_source, &document, raw_path);
  HtmlNode *marked[3] = {
      only_node_with_text(page->root, HtmlKindContent, page->title),
      only_node_with_text(page->root, HtmlKindContent, g_raw_marker_source),
      only_node_with_text(page->root, HtmlKindValue, raw_view_back_address(raw.arena, options, raw_path)),
  };
  for (HtmlNode *node : marked) {
    if (html_is_nil(node)) return raw;
  }
  if (page->notes.count || !string_equal(page->title, S("raw_zet-raw-view-marker"))) return raw;
  // The nodes copied into a stretch of their own.
  u8 *begin = (u8 *)raw.arena + arena_pos(raw.arena);
  HtmlNode *copied[3];
  HtmlNode *root = html_subtree_copy_tracking(raw.arena, page->root, marked, copied, 3);
  raw.memory = skeleton_stretch(raw.arena, begin, root);
  if (raw.memory.size == 0) return raw;
  raw.root = root;
  raw.title = copied[0];
  raw.source = copied[1];
  raw.back = copied[2];
  raw_view_serialise(&raw, raw_view_texts(raw.arena, options, g_raw_marker_source, raw_path));
  return raw;
}

u64 raw_view_pieces(PageContext *context, String source, String raw_path, String *pieces) {
  const RawViewSkeleton *raw = context->templates ? &context->templates->raw_view : 0;
  if (!raw || !raw->serialised) return 0;
  RawViewTexts texts = raw_view_texts(context->arena, context->options, source, raw_path);
  u64 count = 0;
  for (u32 i = 0; i < 3; ++i) {
    pieces[count++] = raw->texts[i];
    pieces[count++] = texts.at[raw->slots[i]];
  }
  pieces[count++] = raw->texts[3];
  return count;
}

PageRecord *assemble_raw_page(PageContext *context, String source, const DocumentRecord *document, String raw_path) {
  const RawViewSkeleton *raw = context->templates ? &context->templates->raw_view : 0;
  if (!raw || !raw->root) return assemble_raw_page_anew(context, source, document, raw_path);
  Arena *arena = context->arena;
  PageRecord *page = PUSH_STRUCT(arena, PageRecord);
  HtmlNode *const from[3] = {raw->title, raw->source, raw->back};
  HtmlNode *to[3];
  page->root = copy_of_stretch(arena, raw->memory, raw->root, from, to, 3);
  page->title = string_copy(arena, chop_extension(file_name(raw_path)));
  page->output_path = raw_path;
  to[0]->text = to[0]->source_text = page->title;
  to[1]->text = to[1]->source_text = source;
  String back = raw_view_back_address(arena, context->options, raw_path);
  to[2]->text = to[2]->source_text = back;
  return page;
}
