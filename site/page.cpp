#include "site/page.h"

#include "foundation/format.h"
#include "html/escape.h"
#include "html/serialise.h"
#include "site/addresses.h"
#include "site/feeds.h"
#include "site/icons.h"
#include "site/page_writer.h"
#include "site/presentation.h"
#include "site/renderer.h"
#include "site/toc.h"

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
    attribute_set(arena, preload, AttributeIdAs, S("script"));
    attribute_set(arena, preload, AttributeIdHref, address);
    content_append(head, preload);
  }
  if (fill == SkeletonFillNew || !element_in(body, TagIdScript, AttributeIdSrc, address)) {
    HtmlNode *loader = element_with(arena, TagIdScript, AttributeIdSrc, address);
    attribute_set(arena, loader, AttributeIdDefer, String{});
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
  String header = attribute_value(element, AttributeIdHttpEquiv);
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

// The box in the top-left region that shows the document's metadata panel
// and its switch.
static HtmlNode *document_panel_box(Arena *arena, HtmlNode *top_left) {
  HtmlNode *box = element_new_by_id(arena, TagIdDiv, String{});
  attribute_set(arena, box, AttributeIdStyle, S("display:flex;flex-direction:column;width:100%;"));
  content_append(top_left, box);
  return box;
}

PageRecord *assemble_page(PageContext *context, const DocumentRecord *document, String output_path, String source) {
  Arena *arena = context->arena;
  page_context_start_page(context);
  PageRecord *page = PUSH_STRUCT(arena, PageRecord);
  page->root = page_skeleton_copy(context, &page->regions);
  page->root->source_text = source;
  HtmlNode *head = page->regions.at[RegionHead];
  HtmlNode *body = page->regions.at[RegionBody];
  HtmlNode *top_left = page->regions.at[RegionTopLeft];
  HtmlNode *body_column = page->regions.at[RegionBodyColumn];
  const ParseResult *result = &document->result;

  page->title = page_title(arena, result, document->source_path);
  content_append(head, element_new_by_id(arena, TagIdTitle, page->title));
  if (context->feed_plan) {
    add_feed_links(arena, context->feed_site, context->feed_plan, head, output_path, context->options->site_root);
  }

  bool show_toc = !toc_is_none(result->toc);
  HtmlNode *toc = show_toc && result->headings.count ? build_toc(context, result) : html_nil();

  HtmlNode *bottom = element_with(arena, TagIdDiv, AttributeIdId, S("bottom"));
  attribute_set(arena, bottom, AttributeIdStyle, S("padding:1rem 2rem;"));
  content_append(body, bottom);

  add_raw_view_link(arena, context->options, document, top_left);
  RenderOptions render = {RenderLayoutCurrent, page->regions.at[RegionTopMiddle], document_panel_box(arena, top_left)};
  if (!node_is_nil(result->root)) render_nodes(context, result->root, result, body_column, 0, 0, toc, &render);
  if (show_toc) place_toc(arena, toc, page->regions.at[RegionTopRight]);
  if (result->footnotes.count) render_footnotes(context, result, body_column);
  return page;
}

// ---- Raw view ----
//
// A raw view shows a document's source as written, as the one text of a
// script that no browser runs, with a link back to the page, in the page
// skeleton less its menu and side columns. Views differ only in three
// texts: the title (the raw file's name), the source and the address of the
// link back. With the run's templates the view is built once with those
// three left out, serialised once around them, and each document's view is
// written as those pieces with its own three texts between them.

enum RawViewText : u32 {
  RawViewTitle,
  RawViewSource,
  RawViewBack,
  RAW_VIEW_TEXTS,
};

// The address the raw view at raw_path links back to: its page's.
static String raw_view_back_address(Arena *arena, const SiteOptions *options, String raw_path) {
  return page_address(arena, options, string_replace_all(arena, raw_path, S("/raw_"), S("/")));
}

// The raw view's tree with its three texts; nodes, when given, receives the
// nodes that hold them (the title's text, the script's text, the back
// link's address).
static HtmlNode *raw_view_tree(PageContext *context, const String *texts, HtmlNode **nodes) {
  Arena *arena = context->arena;
  page_context_start_page(context);
  PageRegions regions;
  HtmlNode *root = page_skeleton_copy(context, &regions);
  HtmlNode *title = element_new_by_id(arena, TagIdTitle, texts[RawViewTitle]);
  content_append(regions.at[RegionHead], title);
  HtmlNode *bottom = element_with(arena, TagIdDiv, AttributeIdId, S("bottom"));
  attribute_set(arena, bottom, AttributeIdStyle, S("padding:1rem 2rem;"));
  content_append(regions.at[RegionBody], bottom);

  HtmlNode *source = element_with(arena, TagIdScript, AttributeIdClass, class_prefix(DocKind::Block, 0));
  text_append(arena, source, texts[RawViewSource]);
  attribute_set(arena, source, AttributeIdType, S("text/plain"));
  attribute_set(arena, source, AttributeIdStyle,
                S("color:black;width:fit-content;min-width:100vw;height:fit-content;min-height:100vh;"
                  "padding:0.5rem;margin:0;font-size:0.7rem;font-family:'Fira Code';user-select:all;"
                  "cursor: pointer;"));
  HtmlNode *body_column = regions.at[RegionBodyColumn];
  content_append(body_column, source);
  attribute_remove(body_column, AttributeIdStyle);
  attribute_set(arena, body_column, AttributeIdStyle, S("margin:3rem 0 0 4rem;"));

  // The top-left box holds what a page's does (an empty raw-view link and
  // the panel's box), then the link back.
  HtmlNode *top_left = regions.at[RegionTopLeft];
  content_append(top_left, element_new_by_id(arena, TagIdA, String{}));
  document_panel_box(arena, top_left);
  HtmlNode *back = element_new_by_id(arena, TagIdA, String{});
  HtmlNode *icon = icon_element(arena, IconLeftDir);
  attribute_set(arena, icon, AttributeIdStyle, S("background-color:#dfddda;padding:0.5rem 0.9rem;border-radius:0.3rem;"));
  content_append(back, icon);
  HtmlNode *address = attribute_set(arena, back, AttributeIdHref, texts[RawViewBack]);
  attribute_set(arena, back, AttributeIdStyle, S("font-size:1rem;margin:0;"));
  content_append(top_left, back);

  place_toc(arena, html_nil(), regions.at[RegionTopRight]);
  attribute_set(arena, regions.at[RegionTopMiddle], AttributeIdStyle, S("padding:0;margin:0;"));
  static constexpr PageRegion left_out[] = {RegionLeft, RegionMenu, RegionRight};
  for (PageRegion region : left_out) html_detach(regions.at[region]);
  if (nodes) {
    nodes[RawViewTitle] = related(title, HtmlKindContent)->first_child;
    nodes[RawViewSource] = related(source, HtmlKindContent)->first_child;
    nodes[RawViewBack] = address->first_child;
  }
  return root;
}

// The three texts of a document's view; with serialised true, as the
// serialiser writes them.
static void raw_view_texts(Arena *arena, const SiteOptions *options, String source, String raw_path, bool serialised,
                           String *texts) {
  texts[RawViewTitle] = chop_extension(file_name(raw_path));
  texts[RawViewSource] = serialised ? html_raw_text(arena, source, true) : source;
  String back = raw_view_back_address(arena, options, raw_path);
  texts[RawViewBack] = serialised ? attribute_quote_escape(arena, back) : back;
}

RawViewSkeleton raw_view_skeleton_make(const SiteOptions *options, const SiteTemplates *templates) {
  RawViewSkeleton raw = {};
  raw.arena = arena_create_sized(MB(64), KB(64));
  PageContext context = page_context_make(raw.arena, options, templates);
  // Any text stands in for the three: the serialiser leaves them out.
  static const String stand_in[RAW_VIEW_TEXTS] = {S("title"), S("source"), S("back")};
  HtmlNode *nodes[RAW_VIEW_TEXTS];
  HtmlNode *root = raw_view_tree(&context, stand_in, nodes);
  raw.serialised = html_serialise_around(raw.arena, root, nodes, RAW_VIEW_TEXTS, raw.texts, raw.slots);
  return raw;
}

u64 raw_view_pieces(PageContext *context, String source, String raw_path, String *pieces) {
  const RawViewSkeleton *raw = context->templates ? &context->templates->raw_view : 0;
  if (!raw || !raw->serialised) return 0;
  String texts[RAW_VIEW_TEXTS];
  raw_view_texts(context->arena, context->options, source, raw_path, true, texts);
  u64 count = 0;
  for (u32 i = 0; i < RAW_VIEW_TEXTS; ++i) {
    pieces[count++] = raw->texts[i];
    pieces[count++] = texts[raw->slots[i]];
  }
  pieces[count++] = raw->texts[RAW_VIEW_TEXTS];
  return count;
}

PageRecord *assemble_raw_page(PageContext *context, String source, const DocumentRecord *document, String raw_path) {
  Arena *arena = context->arena;
  PageRecord *page = PUSH_STRUCT(arena, PageRecord);
  String texts[RAW_VIEW_TEXTS];
  raw_view_texts(arena, context->options, source, raw_path, false, texts);
  page->title = string_copy(arena, texts[RawViewTitle]);
  texts[RawViewTitle] = page->title;
  page->root = raw_view_tree(context, texts, 0);
  page->output_path = raw_path;
  return page;
}
