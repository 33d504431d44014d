#include "site/renderer.h"

#include "foundation/format.h"
#include "foundation/text.h"
#include "html/tag_text.h"
#include "site/addresses.h"
#include "site/code_highlight.h"
#include "site/icons.h"
#include "site/images.h"
#include "site/presentation.h"
#include "zet/metadata_values.h"

// ============================================================================
// Names and numbers
// ============================================================================

String numbered_name(Arena *arena, String prefix, u64 number) {
  return string_with_number(arena, prefix, S("_"), number);
}

// ============================================================================
// Render call state
// ============================================================================

enum TextMode : u32 {
  TextPlain = 0,
  TextAuthorLink = 1,
  TextDate = 2,
  TextCategory = 3,
};

struct OpenElement {
  OpenElement *below;
  HtmlNode *element;
};

// A small open-addressing table from a u64 key to a u64 value, built once
// per render call in scratch memory; it keeps the first value of a key.
struct KeyTable {
  u64 *keys;
  u64 *values;
  u8 *used;
  u64 mask;
};

static u64 key_hash(u64 key) {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdull;
  key ^= key >> 33;
  return key;
}

static KeyTable key_table_make(Arena *arena, u64 count) {
  u64 capacity = 16;
  while (capacity < count * 2) capacity <<= 1;
  KeyTable table = {PUSH_ARRAY(arena, u64, capacity), PUSH_ARRAY(arena, u64, capacity), PUSH_ARRAY(arena, u8, capacity), capacity - 1};
  return table;
}

static void key_table_put(KeyTable *table, u64 key, u64 value) {
  for (u64 slot = key_hash(key) & table->mask;; slot = (slot + 1) & table->mask) {
    if (table->used[slot] && table->keys[slot] == key) return;
    if (!table->used[slot]) {
      table->used[slot] = 1;
      table->keys[slot] = key;
      table->values[slot] = value;
      return;
    }
  }
}

static bool key_table_get(const KeyTable *table, u64 key, u64 *value) {
  if (!table->used) return false;
  for (u64 slot = key_hash(key) & table->mask; table->used[slot]; slot = (slot + 1) & table->mask) {
    if (table->keys[slot] == key) {
      *value = table->values[slot];
      return true;
    }
  }
  return false;
}

// The text of the words buffered so far, in one stretch of scratch memory
// that doubles when full.
struct WordBuffer {
  u8 *data;
  u64 size;
  u64 capacity;
};

// The latest blockquote of one level in the open quote tree.
struct QuoteLevel {
  HtmlNode *tree;
  HtmlNode *blockquote;
};

struct Renderer {
  PageContext *page;  // its counter numbers the elements
  Arena *arena;    // elements and their strings
  Arena *scratch;  // everything else
  const ParseResult *document;
  DocNode *walk_root;
  HtmlNode *container;
  OpenElement *top;  // the container is at the bottom and never closed
  OpenElement *free_entries;
  WordBuffer words;
  DocNode *last_buffered_word;
  u32 text_mode;
  HtmlNode *last_text_element;
  HtmlNode *quote_tree;
  u64 list_counter;
  u64 link_counter;
  HtmlNode *toc;
  u32 layout;  // RenderLayout
  HtmlNode *title_region;  // nil: the title heading stays in the container
  HtmlNode *panel_region;  // nil: the metadata panel stays where it is rendered
  // The title heading shown in its region, and the container's child it
  // would have followed (nil: the first), for the heading margins.
  DocNode *document_title;
  HtmlNode *title_heading;
  HtmlNode *title_after;
  KeyTable toc_entries;     // heading offset -> entry link, built on first use
  KeyTable anchors;         // node holding an anchor -> anchor node, built on first use
  KeyTable list_numbers;    // list node -> the number it took (earlier layout: its page number)
  bool toc_indexed;
  bool anchors_indexed;
  bool list_numbers_made;
  QuoteLevel quote_levels[256];
  // The last h1 to h5 child found so far in one element's content, so that
  // a run of paragraphs reads each child once.
  HtmlNode *heading_scan_element;
  HtmlNode *heading_scan_last_child;
  HtmlNode *heading_scan_found;
};

// The page counter's value, then incremented.
static u64 next_page_number(Renderer *r) { return r->page->page_counter++; }

static bool earlier_layout(Renderer *r) { return r->layout == RenderLayoutEarlier; }

static String prefix_for(Renderer *r, u32 kind, u64 flags) {
  return earlier_layout(r) ? earlier_class_prefix(kind, flags) : class_prefix(kind, flags);
}

static String prefix_of(Renderer *r, DocNode *node) { return prefix_for(r, node->kind, node->flags); }

static String plain_prefix(Renderer *r, u32 kind) { return prefix_for(r, kind, 0); }

static String element_name(Renderer *r, String prefix, u64 number) {
  if (earlier_layout(r)) return string_with_number(r->arena, prefix, String{}, number);
  return numbered_name(r->arena, prefix, number);
}

static String number_text(Renderer *r, u64 number) { return string_with_number(r->arena, String{}, String{}, number); }

static u32 time_tag_id(void) {
  const TagRow *row = tag_by_name(S("time"));
  return row ? row->id : 0;
}

// ---- The element stack ----

static HtmlNode *current(Renderer *r) { return r->top->element; }

static bool at_container(Renderer *r) { return r->top->below == 0; }

static void push(Renderer *r, HtmlNode *element) {
  if (html_is_nil(element)) return;
  OpenElement *entry = r->free_entries;
  if (entry) {
    r->free_entries = entry->below;
  } else {
    entry = PUSH_STRUCT(r->scratch, OpenElement);
  }
  entry->element = element;
  entry->below = r->top;
  r->top = entry;
}

static void close_one(Renderer *r) {
  if (at_container(r)) return;
  OpenElement *entry = r->top;
  r->top = entry->below;
  entry->below = r->free_entries;
  r->free_entries = entry;
}

static void close_to_container(Renderer *r) {
  while (!at_container(r)) close_one(r);
}

static bool id_starts_with(HtmlNode *element, String prefix) {
  return attribute_starts_with(element, AttributeIdId, prefix);
}

// Closing to a marker: until the current element's id starts with it.
static void close_to_marker(Renderer *r, String marker) {
  if (marker.size == 0) return;
  while (!at_container(r) && !id_starts_with(current(r), marker)) close_one(r);
}

// A context's content or the document panel: the elements that closing to
// "the context" stops at. Their ids start with "contex" in the current
// naming. In the earlier naming "co_" also starts the ids of the lines
// inside a context ("co_p_1"), so a context is "co_" and its number there,
// and the panel "cod_".
static bool is_context_element(Renderer *r, HtmlNode *element) {
  String context = plain_prefix(r, DocKind::Context);
  if (!earlier_layout(r)) return id_starts_with(element, context);
  String id = attribute_value(element, AttributeIdId);
  if (string_equal(id, plain_prefix(r, DocKind::ContextDocument))) return true;
  return id.size > context.size && string_starts_with(id, context) && char_is_digit(id.data[context.size]);
}

// Closing to the context's marker.
static void close_to_context(Renderer *r) {
  while (!at_container(r) && !is_context_element(r, current(r))) close_one(r);
}

static void close_to_tag(Renderer *r, u32 tag_id) {
  while (!at_container(r) && html_tag_id(current(r)) != tag_id) close_one(r);
}

static void close_to_class(Renderer *r, String name) {
  while (!at_container(r) && !class_has(current(r), name)) close_one(r);
}

// The open element that is exactly this one, or null.
static OpenElement *open_entry_with_id(Renderer *r, String id) {
  for (OpenElement *entry = r->top; entry; entry = entry->below) {
    if (string_equal(attribute_value(entry->element, AttributeIdId), id)) return entry;
  }
  return 0;
}

static void close_to_entry(Renderer *r, OpenElement *entry) {
  while (r->top != entry && !at_container(r)) close_one(r);
}

// ---- Element helpers ----

static HtmlNode *new_element(Renderer *r, u32 tag_id, DocNode *node) {
  HtmlNode *element = element_new_by_id(r->arena, tag_id, String{}, node ? node->offset : 0);
  if (node) element->mark = node->level;
  return element;
}

static HtmlNode *new_plain_element(Renderer *r, u32 tag_id, String style) {
  HtmlNode *element = element_new_by_id(r->arena, tag_id, String{});
  attribute_set(r->arena, element, AttributeIdStyle, style);
  return element;
}

static void append_to_current(Renderer *r, HtmlNode *element) { content_append(current(r), element); }

static void set_id(Renderer *r, HtmlNode *element, String id) { attribute_set(r->arena, element, AttributeIdId, id); }

static void set_style(Renderer *r, HtmlNode *element, String style) {
  attribute_set(r->arena, element, AttributeIdStyle, style);
}

static HtmlNode *styled_icon(Renderer *r, u32 icon, String style) {
  HtmlNode *element = icon_element(r->arena, icon);
  set_style(r, element, style);
  return element;
}

// A toggle switch: an "Info" icon turned into a checkbox.
static HtmlNode *toggle_switch(Renderer *r, String id) {
  HtmlNode *input = icon_element(r->arena, IconInfo);
  element_retag(input, TagIdInput);
  set_style(r, input, S("color:#9f9480;margin:0 0.3em;"));
  set_id(r, input, id);
  attribute_set(r->arena, input, AttributeIdType, S("checkbox"));
  return input;
}

// ---- Node relations ----

static bool has_flags(DocNode *node, u64 flags) { return !node_is_nil(node) && (node->flags & flags) != 0; }

static bool is_kind(DocNode *node, u32 kind) { return !node_is_nil(node) && node->kind == kind; }

static bool is_link_word(DocNode *node) {
  return has_flags(node, DocFlag::LinkRemote | DocFlag::LinkLocal | DocFlag::LinkBroken);
}

static bool lies_under(DocNode *node, DocNode *root) {
  for (DocNode *at = node; !node_is_nil(at); at = at->parent) {
    if (at == root) return true;
  }
  return false;
}

static bool has_strict_ancestor(DocNode *node, u32 kind) {
  return !node_is_nil(node) && !node_is_nil(node_find_ancestor(node->parent, kind));
}

// Inside a collapsible context or the document's metadata panel: both open
// with an element whose id starts with "contex".
static bool inside_context(DocNode *node) {
  return has_strict_ancestor(node, DocKind::Context) || has_strict_ancestor(node, DocKind::ContextDocument);
}

static bool inside_quote(DocNode *node) { return has_strict_ancestor(node, DocKind::Quote); }

// Outside every quote and context (the document panel included), and
// outside tables and list items, which keep what they hold.
static bool stands_in_body(DocNode *node) {
  for (DocNode *at = node->parent; !node_is_nil(at); at = at->parent) {
    switch (at->kind) {
      case DocKind::Quote:
      case DocKind::Context:
      case DocKind::ContextDocument:
      case DocKind::Table:
      case DocKind::TableEntry:
      case DocKind::TableHeaderColumn:
      case DocKind::Item: return false;
      default: break;
    }
  }
  return true;
}

// A block of the body (code, a table, a list of its own, a collapsible
// block) closes whatever the block before it left open, as a heading and a
// paragraph do: it never lands inside a collapsible block's content or the
// document panel.
static void close_for_body_block(Renderer *r, DocNode *node) {
  if (stands_in_body(node)) close_to_container(r);
}

static bool is_hidden_keyword(DocNode *node) {
  return is_kind(node, DocKind::ReservedContextKeyword) && node->key_entry && node->key_entry->hidden;
}

String text_as_written(Arena *arena, String text) {
  if (!string_has_byte(text, '<')) return text;
  return string_replace_all(arena, text, S("<"), S("&lt;"));
}

static String escaped_text(Renderer *r, String text) { return text_as_written(r->scratch, text); }

// A code word as its own text node. The text as written is kept beside the
// escaped one (as the node's source_text): the raw view turns the code block
// into a script, whose content is raw text and is written without escapes.
static void code_text_append(Renderer *r, String written, String escaped) {
  content_append(current(r), html_node_new(r->arena, HtmlKindContent, 0, written, escaped, 0));
}

// ============================================================================
// The word buffer
// ============================================================================

static void buffer_add(Renderer *r, String text) {
  WordBuffer *words = &r->words;
  if (text.size > words->capacity - words->size) {
    u64 capacity = MAX(MAX(words->capacity * 2, words->size + text.size), 256);
    u8 *data = PUSH_ARRAY_NO_ZERO(r->scratch, u8, capacity);
    if (words->size) memcpy(data, words->data, words->size);
    words->data = data;
    words->capacity = capacity;
  }
  bytes_copy(words->data + words->size, text.data, text.size);
  words->size += text.size;
}

static void buffer_clear(Renderer *r) { r->words.size = 0; }

static void flush_date(Renderer *r, String text) {
  DateTime date = parse_date(text);
  HtmlNode *time = element_new_by_id(r->arena, time_tag_id(), string_from_date(r->scratch, date));
  String datetime = string_format(r->scratch, "%u-%u-%u", (u32)date.year, (u32)date.month, (u32)date.day);
  const AttributeRow *row = attribute_by_name(S("datetime"));
  if (row) attribute_set(r->arena, time, row->id, datetime);
  append_to_current(r, time);
}

// One tag per name of the category value the word belongs to.
static void flush_category(Renderer *r, DocNode *word) {
  if (node_is_nil(word)) return;
  StringList pieces = category_names(r->scratch, word->parent);
  for (StringNode *piece = pieces.first; piece; piece = piece->next) {
    HtmlNode *span = element_new_by_id(r->arena, TagIdSpan, piece->string);
    class_add(r->arena, span, S("cat-it"));
    append_to_current(r, span);
  }
}

// Writes the buffered words into the current element and starts a fresh
// buffer; the text mode stays.
static void flush_words(Renderer *r, DocNode *run_end_word) {
  if (r->words.size == 0) return;
  bool plain = r->text_mode != TextDate && r->text_mode != TextCategory;
  String text = string_copy(plain ? r->arena : r->scratch, String{r->words.data, r->words.size});
  buffer_clear(r);
  switch (r->text_mode) {
    case TextDate: flush_date(r, text); break;
    case TextCategory: flush_category(r, run_end_word); break;
    default: text_append_in_place(r->arena, current(r), text); break;
  }
}

// ============================================================================
// Anchors
// ============================================================================

static DocNode *anchor_of(Renderer *r, DocNode *node) {
  if (!r->document) return NIL_NODE;
  if (!r->anchors_indexed) {
    r->anchors_indexed = true;
    r->anchors = key_table_make(r->scratch, r->document->internal_links.count);
    for (DocNodeRef *ref = r->document->internal_links.first; ref; ref = ref->next) {
      if (ref->node) key_table_put(&r->anchors, (u64)ref->node->first_child, (u64)ref->node);
    }
  }
  u64 anchor = 0;
  return key_table_get(&r->anchors, (u64)node, &anchor) ? (DocNode *)anchor : NIL_NODE;
}

static void render_anchor(Renderer *r, DocNode *node) {
  flush_words(r, r->last_buffered_word);
  HtmlNode *eye = styled_icon(r, IconEye, S("color:#a9a9a9;transform:translate(0.3em, 0.2em) rotate(90deg);font-size:0.8em;margin:0;"));
  DocNode *anchor = anchor_of(r, node);
  if (!node_is_nil(anchor)) set_id(r, eye, element_name(r, plain_prefix(r, DocKind::InternalLink), anchor->level));
  append_to_current(r, eye);
  if (node->flags & DocFlag::SpaceAfter) buffer_add(r, S(" "));
}

// ============================================================================
// Words
// ============================================================================

// The a (or, for a broken link, the span) of a link word.
static void render_link(Renderer *r, DocNode *word, String text) {
  HtmlNode *link;
  if (word->flags & DocFlag::LinkBroken) {
    // The title is the address as written, only with slashes for its
    // backslashes.
    link = new_element(r, TagIdSpan, word);
    attribute_set(r->arena, link, AttributeIdTitle, string_replace_all(r->scratch, word->text, S("\\"), S("/")));
    content_append(link, styled_icon(r, IconUnlink, S("color:#440202")));
  } else {
    link = new_element(r, TagIdA, word);
    String href = (word->flags & DocFlag::LinkLocal) ? page_address(r->scratch, r->page->options, word->text) : word->text;
    attribute_set(r->arena, link, AttributeIdHref, href);
    if (node_is_nil(word->first_child)) {
      text_append(r->arena, link, text);
      buffer_clear(r);
    }
  }
  // Earlier layout, rule 1: the earlier names count link words on the page
  // counter.
  u64 number = earlier_layout(r) ? next_page_number(r) : r->link_counter++;
  set_id(r, link, element_name(r, prefix_of(r, word), number));
  append_to_current(r, link);
  if (is_kind(word->first_child, DocKind::Desc)) push(r, link);
}

// An inline context ends where the word after it starts. The words still
// buffered belong to the context's last part; the word itself goes on in
// the element that holds the context.
static void leave_inline_context(Renderer *r) {
  flush_words(r, r->last_buffered_word);
  close_to_context(r);
  if (!at_container(r) && is_context_element(r, current(r))) close_one(r);
}

static void render_word(Renderer *r, DocNode **walk) {
  DocNode *word = *walk;
  String text = escaped_text(r, word->text);
  if (has_flags(word->prev, DocFlag::ContextInline) && !node_is_nil(word->prev->first_child)) leave_inline_context(r);
  // Code: every word is its own text node, and the last one closes the code.
  if (is_kind(word->parent, DocKind::Block) || is_kind(word->parent, DocKind::UnformatedText)) {
    code_text_append(r, word->text, text);
    if (node_is_nil(word->next)) close_one(r);
    return;
  }
  if (word->flags & DocFlag::SpaceBefore) buffer_add(r, S(" "));
  bool link = is_link_word(word);
  bool underscored = (word->flags & DocFlag::LinkUnderscored) != 0;
  if (link && (!underscored || r->text_mode == TextAuthorLink)) render_link(r, word, text);
  if (!is_hidden_keyword(word->parent) && !(word->flags & k_markup_word_flags)) {
    buffer_add(r, text);
    r->last_buffered_word = word;
  }
  if (link && underscored) {
    HtmlNode *img = image_element(r->arena, r->page->options, r->page->image_sizes, walk);
    append_to_current(r, img);
    push(r, img);
    // A description without words leaves nothing to end the image's run.
    if (is_kind(*walk, DocKind::Desc)) close_one(r);
  }
  if (word->flags & DocFlag::SpaceAfter) buffer_add(r, S(" "));
  if (word->flags & DocFlag::EmphasisOpen) {
    HtmlNode *em = new_element(r, TagIdEm, word);
    append_to_current(r, em);
    push(r, em);
  } else if (word->flags & DocFlag::StrongOpen) {
    HtmlNode *strong = new_element(r, TagIdStrong, word);
    set_id(r, strong, element_name(r, prefix_of(r, word), next_page_number(r)));
    append_to_current(r, strong);
    push(r, strong);
  }
}

// ============================================================================
// Headings
// ============================================================================

// Levels 0, 2, 4 and 6 have their tags; an odd level takes the tag of the
// level below it and deeper levels the deepest tag, so no heading is lost.
static u32 heading_tag(u8 level) {
  static constexpr u32 k_tags[] = {TagIdH2, TagIdH3, TagIdH4, TagIdH5};
  u32 index = level / 2;
  return k_tags[index < ARRAY_COUNT(k_tags) ? index : ARRAY_COUNT(k_tags) - 1];
}

// The id of the table-of-contents entry made from the same heading. Only
// the entries' links are compared: the other elements of the table carry
// offset 0, which would hide the entry of a heading on the first byte.
static String heading_id_from_toc(Renderer *r, DocNode *heading) {
  if (html_is_nil(r->toc)) return String{};
  if (!r->toc_indexed) {
    r->toc_indexed = true;
    u64 count = 0;
    for (HtmlNode *node = r->toc; !html_is_nil(node); node = preorder_next(node, r->toc).node) count += html_tag_id(node) == TagIdA;
    r->toc_entries = key_table_make(r->scratch, count);
    for (HtmlNode *node = r->toc; !html_is_nil(node); node = preorder_next(node, r->toc).node) {
      if (html_tag_id(node) == TagIdA && attribute_value(node, AttributeIdHref).size > 1) {
        key_table_put(&r->toc_entries, node->offset, (u64)node);
      }
    }
  }
  u64 entry = 0;
  if (!key_table_get(&r->toc_entries, heading->offset, &entry)) return String{};
  return string_skip(attribute_value((HtmlNode *)entry, AttributeIdHref), 1);
}

// A heading inside a context: numbered from the page counter, or, in the
// earlier layout (rule 4), named by its level.
static String context_heading_id(Renderer *r, DocNode *heading) {
  switch (r->layout) {
    case RenderLayoutEarlier: return string_with_number(r->arena, S("co_he_"), String{}, heading->level);
    default: return element_name(r, prefix_of(r, heading), next_page_number(r));
  }
}

static void render_toc_entry(Renderer *r, DocNode *heading);

static void render_heading(Renderer *r, DocNode *heading) {
  if (earlier_layout(r) && is_kind(heading->parent, DocKind::TOC)) {
    render_toc_entry(r, heading);
    return;
  }
  bool in_context = inside_context(heading);
  if (in_context) {
    close_to_context(r);
  } else if (inside_quote(heading)) {
    close_to_marker(r, plain_prefix(r, DocKind::Quote));
  } else {
    close_to_container(r);
  }
  HtmlNode *element;
  if (in_context) {
    element = new_element(r, TagIdSpan, heading);
    set_id(r, element, context_heading_id(r, heading));
  } else {
    element = new_element(r, heading_tag(heading->level), heading);
    set_id(r, element, heading_id_from_toc(r, heading));
  }
  append_to_current(r, element);
  push(r, element);
}

// ============================================================================
// Check boxes, quotes, footnotes, internal links
// ============================================================================

static void render_checkbox(Renderer *r, DocNode *node) {
  append_to_current(r, icon_element(r->arena, (node->flags & DocFlag::Ticked) ? IconCheck : IconCheckEmpty));
}

static HtmlNode *quote_row(Renderer *r, String connector_style) {
  HtmlNode *row = new_plain_element(r, TagIdDiv, S("margin-left:0.6rem;display:flex;flex-direction:row;"));
  content_append(row, new_plain_element(r, TagIdDiv, connector_style));
  return row;
}

static HtmlNode *quote_content(Renderer *r, DocNode *quote, String style) {
  HtmlNode *content = new_element(r, TagIdDiv, quote);
  set_style(r, content, style);
  set_id(r, content, element_name(r, plain_prefix(r, DocKind::Quote), next_page_number(r)));
  return content;
}

static void note_quote_level(Renderer *r, HtmlNode *blockquote) {
  r->quote_levels[blockquote->mark] = QuoteLevel{r->quote_tree, blockquote};
}

// The blockquote a quote of this level hangs under: the latest one of the
// parent level, else of the nearest level above that, else the tree's top.
static HtmlNode *quote_parent(Renderer *r, u8 parent_level) {
  for (s32 level = parent_level; level >= 0; --level) {
    QuoteLevel *entry = &r->quote_levels[level];
    if (entry->tree == r->quote_tree && !html_is_nil(entry->blockquote)) return entry->blockquote;
  }
  return r->quote_tree;
}

static void render_quote(Renderer *r, DocNode *quote) {
  HtmlNode *blockquote = new_element(r, TagIdBlockquote, quote);
  set_style(r, blockquote, S("display:flex;flex-direction:column;"));
  if (html_is_nil(r->quote_tree)) {
    content_append(blockquote, quote_row(r, S("height:0.7rem;width:1rem;border-style:solid;border-color:#cbc8c0;border-bottom:none;border-left-width:2px;border-top:none;border-right:none;")));
    HtmlNode *content = quote_content(r, quote, S("margin-left:0.2em;margin-left:0.2em;padding:0.5rem 0.5rem 0.5rem 0.2rem;border:2px solid #ebebeb;border-radius:3px;"));
    content_append(blockquote, content);
    bool in_context = is_kind(quote->parent, DocKind::Context);
    content_append(in_context ? current(r) : r->container, blockquote);
    r->quote_tree = blockquote;
    note_quote_level(r, blockquote);
    push(r, content);
    return;
  }
  u8 tree_level = r->quote_tree->mark;
  u8 parent_level = quote->level != tree_level && quote->level > 0 ? (u8)(quote->level - 1) : tree_level;
  set_id(r, blockquote, element_name(r, plain_prefix(r, DocKind::Quote), next_page_number(r)));
  HtmlNode *row = quote_row(r, S("height:0.7rem;width:1rem;border-style:solid;border-color:#cbc8c0;border-bottom-width:2px;border-bottom-left-radius:4px;border-left-width:2px;border-top:none;border-right:none;"));
  HtmlNode *content = quote_content(r, quote, S("margin:0.5em 0 0 0;padding:0.6em 0.7em;border:2px solid #ebebeb;border-radius:3px;"));
  content_append(row, content);
  content_append(blockquote, row);
  push(r, content);
  set_style(r, blockquote, S("margin:0.5rem 0 0 1rem;"));
  content_append(quote_parent(r, parent_level), blockquote);
  note_quote_level(r, blockquote);
}

// A small number above the line, followed by an icon; inside an a.
static HtmlNode *number_badge(Renderer *r, String badge_style, u64 number) {
  HtmlNode *badge = new_plain_element(r, TagIdSpan, badge_style);
  HtmlNode *digits = new_plain_element(r, TagIdSpan, S("vertical-align:text-top;margin-right:0.2em;"));
  text_append(r->arena, digits, number_text(r, number));
  content_append(badge, digits);
  return badge;
}

static String target_of(Renderer *r, u32 kind, u64 number) {
  return string_concat(r->arena, S("#"), element_name(r, plain_prefix(r, kind), number));
}

// Earlier layout, rule 5: the reference is not displayed inline.
static String footnote_reference_style(Renderer *r) {
  switch (r->layout) {
    case RenderLayoutEarlier: return S("margin-right:1.5em;position:relative;white-space:pre;");
    default: return S("display:inline;margin-right:1.5em;position:relative;white-space:pre;");
  }
}

static void render_footnote_reference(Renderer *r, DocNode *node) {
  text_append(r->arena, current(r), S("   "));
  HtmlNode *a = new_element(r, TagIdA, node);
  set_style(r, a, footnote_reference_style(r));
  attribute_set(r->arena, a, AttributeIdHref, target_of(r, DocKind::FootNote, node->level));
  content_append(a, number_badge(r, S("border: 0px solid grey;border-bottom-width:0.1em;position:absolute;left:0;top:0;font-size:0.6rem;font-family:'Fira Code';line-height:1;margin-left:0.5em;"), node->level));
  content_append(a, icon_element(r->arena, IconDownDir));
  append_to_current(r, a);
}

static void render_footnote(Renderer *r, DocNode *node) {
  HtmlNode *li = new_element(r, TagIdLi, node);
  text_append(r->arena, li, S(" "));
  HtmlNode *sup = new_element(r, TagIdSup, node);
  set_id(r, sup, element_name(r, plain_prefix(r, DocKind::FootNote), node->level));
  HtmlNode *number = new_plain_element(r, TagIdSpan, S("margin-right:0.5em;vertical-align: super;font-size:0.6rem;font-family:Fira Code;line-height:1;"));
  text_append(r->arena, number, number_text(r, node->level));
  content_append(sup, number);
  content_append(li, sup);
  append_to_current(r, li);
  // An empty footnote has no run to close it; the next one in the same
  // list must not land inside it.
  if (!node_is_nil(node->first_child)) push(r, sup);
}

static void render_internal_link_reference(Renderer *r, DocNode *node) {
  HtmlNode *a = new_element(r, TagIdA, node);
  attribute_set(r->arena, a, AttributeIdHref, target_of(r, DocKind::InternalLink, node->level));
  content_append(a, number_badge(r, S("border: 0px solid grey;border-bottom-width:0.1em;left:0;top:0;font-size:0.6rem;font-family:Fira Code;line-height:1;"), node->level));
  HtmlNode *eye = icon_element(r->arena, IconEye);
  content_append(a, eye);
  append_to_current(r, a);
  if (node_is_nil(node->first_child)) {
    set_style(r, a, S("margin-right:.3em;"));
  } else {
    set_style(r, eye, S("margin-right:0.4em;"));
    push(r, a);
  }
}

// ============================================================================
// Blocks, tags, inline code, contexts, keywords
// ============================================================================

// The code of a block: its words' texts joined, in scratch memory.
static String block_code(Renderer *r, DocNode *block) {
  u64 size = 0;
  for (DocNode *word = block->first_child; !node_is_nil(word); word = word->next) size += word->text.size;
  u8 *code = PUSH_ARRAY_NO_ZERO(r->scratch, u8, size);
  u64 at = 0;
  for (DocNode *word = block->first_child; !node_is_nil(word); word = word->next) {
    bytes_copy(code + at, word->text.data, word->text.size);
    at += word->text.size;
  }
  return String{code, size};
}

// A block whose fence names a language the page's highlighter knows: each
// token of its code is a text node, inside a span of its kind's class
// unless it is normal text. Without the spans the block holds the text a
// plain block holds. False, with nothing rendered, when the code stays plain.
static bool render_highlighted_code(Renderer *r, DocNode *block, HtmlNode *span) {
  if (!r->page->highlighter || block->text.size == 0 || node_is_nil(block->first_child)) return false;
  String code = block_code(r, block);
  CodeTokens tokens = code_tokens(r->page->highlighter, r->scratch, block->text, code);
  for (u64 i = 0; i < tokens.count; ++i) {
    const ZetCodeToken &token = tokens.at[i];
    String written = substring(code, IndexRange{token.start, (u64)token.start + token.size});
    HtmlNode *text = html_node_new(r->arena, HtmlKindContent, 0, written, escaped_text(r, written), 0);
    String name = code_kind_class(token.kind);
    if (name.size == 0) {
      content_append(span, text);
      continue;
    }
    HtmlNode *kind = element_new_by_id(r->arena, TagIdSpan, String{});
    class_add(r->arena, kind, name);
    content_append(kind, text);
    content_append(span, kind);
  }
  return tokens.count != 0;
}

// Code that holds no words is never closed by its last word, so it is not
// opened either; highlighted code is rendered at once, and the walk goes
// on after its last word.
static void render_block(Renderer *r, DocNode **walk) {
  DocNode *node = *walk;
  close_for_body_block(r, node);
  HtmlNode *span = new_element(r, TagIdSpan, node);
  class_add(r->arena, span, plain_prefix(r, DocKind::Block));
  // Earlier layout, rule 2: the default style of code blocks.
  if (earlier_layout(r)) set_style(r, span, earlier_default_style(DocKind::Block));
  append_to_current(r, span);
  if (render_highlighted_code(r, node, span)) {
    *walk = node->last_child;
    return;
  }
  if (!node_is_nil(node->first_child)) push(r, span);
}

static void render_html_block(Renderer *r, DocNode *node) {
  TagParseResult parsed = parse_tag_text(r->arena, String{}, node->source_text, TagParseQuiet);
  if (html_is_nil(parsed.root)) return;
  for (HtmlNode *child = parsed.root->first_child; !html_is_nil(child);) {
    HtmlNode *next = child->next;
    append_to_current(r, child);
    child = next;
  }
}

static void render_inline_code(Renderer *r, DocNode *node) {
  HtmlNode *code = new_element(r, TagIdCode, node);
  switch (r->layout) {
    case RenderLayoutEarlier:  // rule 2: the default style, and no id, so no page number
      set_style(r, code, earlier_default_style(DocKind::UnformatedText));
      break;
    default: set_id(r, code, element_name(r, plain_prefix(r, DocKind::UnformatedText), next_page_number(r))); break;
  }
  append_to_current(r, code);
  if (!node_is_nil(node->first_child)) push(r, code);
}

static void render_context(Renderer *r, DocNode *node) {
  if (node_is_nil(node->first_child)) return;
  u64 number = next_page_number(r);
  String digits = number_text(r, number);
  bool inline_context = (node->flags & DocFlag::ContextInline) != 0;
  if (!inline_context) close_for_body_block(r, node);
  HtmlNode *content = new_element(r, inline_context ? TagIdSpan : TagIdDiv, node);
  class_add(r->arena, content, string_concat(r->arena, inline_context ? S("toggle-content_i_") : S("toggle-content_"), digits));
  class_add(r->arena, content, prefix_of(r, node));
  set_id(r, content, element_name(r, plain_prefix(r, DocKind::Context), number));
  // Earlier layout, rule 2: the default style of a context's content.
  if (earlier_layout(r) && !inline_context) set_style(r, content, earlier_default_style(DocKind::Context));
  HtmlNode *input = toggle_switch(r, string_concat(r->arena, S("toggle-checkbox_"), digits));
  HtmlNode *blockquote = ancestor_by_tag(current(r), TagIdBlockquote);
  if (!inline_context && inside_quote(node) && !html_is_nil(blockquote)) {
    html_insert(blockquote, content, HtmlInsertContentFront);
    html_insert(blockquote, input, HtmlInsertContentFront);
  } else {
    append_to_current(r, input);
    html_insert(input, content, HtmlInsertAfter);
  }
  push(r, content);
}

// Earlier layout, rule 10: a keyword's span carries the key's name as its
// class, after "cor_" for an author link, a category or a date.
static void add_keyword_classes(Renderer *r, HtmlNode *element, const MetadataKey *key) {
  if (key->number == 1) return;  // the title's h1
  if (key->number == 3 || key->number == 11 || key->group == 0x1000) {
    class_add(r->arena, element, plain_prefix(r, DocKind::ReservedContextKeyword));
  }
  class_add(r->arena, element, string_from_literal(key->key));
}

// The title heading goes to its region; for the heading margins it stands
// after the container's last child, as it would in the container.
static void show_title_heading(Renderer *r, HtmlNode *heading) {
  HtmlNode *content = related(r->container, HtmlKindContent);
  r->title_heading = heading;
  r->title_after = content->last_child;
  // A scan of the container that read every child already has passed the
  // place.
  bool scanned_to_end = html_is_nil(r->title_after) ? html_is_nil(r->heading_scan_last_child)
                                                    : r->heading_scan_last_child == r->title_after;
  if (r->heading_scan_element == r->container && scanned_to_end) {
    r->heading_scan_found = heading;
  }
  html_insert(r->title_region, heading, HtmlInsertContentFront);
}

static void render_keyword(Renderer *r, DocNode *node) {
  const MetadataKey *key = node->key_entry;
  if (!key || key->hidden) return;
  HtmlNode *element;
  if (key->number == 1) {
    element = new_element(r, TagIdH1, node);
  } else {
    element = new_element(r, TagIdSpan, node);
  }
  if (key->number == 3) {
    r->text_mode = TextAuthorLink;
  } else if (key->number == 11) {
    // The earlier layout's category has no id (rule 10).
    if (!earlier_layout(r)) set_id(r, element, element_name(r, prefix_of(r, node), next_page_number(r)));
    r->text_mode = TextCategory;
  } else if (key->group == 0x1000) {
    r->text_mode = TextDate;
  }
  content_append(element, styled_icon(r, key->icon, S("color:#9f9480;margin-right:0.3em;")));
  attribute_set(r->arena, element, AttributeIdTitle, node->text);
  if (earlier_layout(r)) add_keyword_classes(r, element, key);
  if (key->number == 1 && node == r->document_title && !html_is_nil(r->title_region)) {
    show_title_heading(r, element);
  } else {
    content_append(key->number == 1 ? r->container : current(r), element);
  }
  push(r, element);
}

static void render_document_context(Renderer *r, DocNode *node) {
  String prefix = plain_prefix(r, DocKind::ContextDocument);
  HtmlNode *panel = new_element(r, TagIdDiv, node);
  set_id(r, panel, prefix);
  class_add(r->arena, panel, string_with_number(r->arena, S("toggle-content_"), String{}, next_page_number(r)));
  HtmlNode *input = toggle_switch(r, string_concat(r->arena, S("toggle-checkbox_"), prefix));
  content_append(html_is_nil(r->panel_region) ? current(r) : r->panel_region, input);
  html_insert(input, panel, HtmlInsertAfter);
  push(r, panel);
}

// ============================================================================
// Paragraphs
// ============================================================================

static bool is_heading_tag(u32 tag) { return tag >= TagIdH1 && tag <= TagIdH5; }

// The margin-left of the current element's last h1 to h5 child. Children
// are only ever appended while a call renders, so the scan goes on from the
// child it last read.
static String heading_margin(Renderer *r) {
  HtmlNode *element = current(r);
  HtmlNode *content = related(element, HtmlKindContent);
  if (r->heading_scan_element != element) {
    r->heading_scan_element = element;
    r->heading_scan_last_child = html_nil();
    r->heading_scan_found = html_nil();
  }
  bool container = element == r->container && !html_is_nil(r->title_heading);
  HtmlNode *child = html_is_nil(r->heading_scan_last_child) ? content->first_child : r->heading_scan_last_child->next;
  if (container && html_is_nil(r->heading_scan_last_child) && html_is_nil(r->title_after)) {
    r->heading_scan_found = r->title_heading;
  }
  for (; !html_is_nil(child); child = child->next) {
    if (html_is_element(child) && is_heading_tag(html_tag_id(child))) r->heading_scan_found = child;
    if (container && child == r->title_after) r->heading_scan_found = r->title_heading;
    r->heading_scan_last_child = child;
  }
  HtmlNode *last = r->heading_scan_found;
  return html_is_nil(last) ? String{} : heading_margin(r->scratch, html_tag_id(last));
}

// A numbered id; outside a context the margin of the last heading before.
static void name_paragraph(Renderer *r, HtmlNode *element, DocNode *paragraph, bool in_context, bool in_quote) {
  set_id(r, element, element_name(r, prefix_of(r, paragraph), next_page_number(r)));
  if (in_context) return;
  if (in_quote) set_style(r, element, S("line-height:1em;margin:0;"));
  String margin = heading_margin(r);
  if (margin.size) set_style(r, element, string_concat(r->scratch, S("margin-left:"), margin));
}

// Earlier layout, rule 3: outside a context no id (so no page number) and
// no heading margin; inside one "co_p_" and the paragraph's level.
static void name_paragraph_earlier(Renderer *r, HtmlNode *element, DocNode *paragraph, bool in_context, bool in_quote) {
  if (in_context) {
    set_id(r, element, string_with_number(r->arena, S("co_p_"), String{}, paragraph->level));
  } else if (in_quote) {
    set_style(r, element, S("line-height:1em;margin:0;"));
  }
}

static void render_paragraph(Renderer *r, DocNode *paragraph) {
  bool in_context = inside_context(paragraph);
  bool in_quote = inside_quote(paragraph);
  if (in_context) {
    close_to_context(r);
  } else if (in_quote) {
    close_to_marker(r, plain_prefix(r, DocKind::Quote));
  } else {
    close_to_container(r);
  }
  HtmlNode *element = new_element(r, in_context ? TagIdSpan : TagIdP, paragraph);
  switch (r->layout) {
    case RenderLayoutEarlier: name_paragraph_earlier(r, element, paragraph, in_context, in_quote); break;
    default: name_paragraph(r, element, paragraph, in_context, in_quote); break;
  }
  append_to_current(r, element);
  push(r, element);
}

// ============================================================================
// Lists and items
// ============================================================================

// The levels of the list and its ancestors, up to the nearest list of
// level 0, added up.
static u64 list_level_sum(DocNode *list) {
  u64 sum = 0;
  for (DocNode *node = list; !node_is_nil(node); node = node->parent) {
    sum += node->level;
    if (node->kind == DocKind::List && node->level == 0) break;
  }
  return sum;
}

// Under a heading or a paragraph, the margin a paragraph would get here,
// whatever block came last (a code block, a table or a list has none of its
// own to pass on).
static String list_indent(Renderer *r, DocNode *list) {
  if (!is_kind(list->parent, DocKind::Paragraph) && !is_kind(list->parent, DocKind::Heading)) return String{};
  return heading_margin(r);
}

static u8 list_number(Renderer *r, DocNode *list) {
  u64 number;
  if (is_kind(list->parent, DocKind::List) || is_kind(list->parent, DocKind::Item)) {
    number = r->list_counter - 1;
  } else {
    number = r->list_counter++;
  }
  if (!(list->flags & DocFlag::ListInline)) number += list_level_sum(list);
  return (u8)number;
}

static u32 list_tag(DocNode *list) {
  if (list->flags & DocFlag::ListInline) return TagIdSpan;
  if (list->flags & (DocFlag::ListAlpha | DocFlag::ListNumbered)) return TagIdOl;
  return TagIdUl;
}

// An inline list joins the last written words; before any, the current
// element takes it.
static void place_list(Renderer *r, DocNode *list, HtmlNode *element) {
  bool joins_text = (list->flags & DocFlag::ListInline) && !html_is_nil(r->last_text_element);
  content_append(joins_text ? r->last_text_element : current(r), element);
  push(r, element);
}

static void note_list_number(Renderer *r, DocNode *list, u64 number);

// Lists of one kind share their numbers: the kind's place among the rows of
// lists in the presentation table.
static u32 list_kind_slot(DocNode *list) {
  const PresentationRow *found = presentation_row(DocKind::List, list->flags);
  u32 slot = 0;
  for (const PresentationRow &row : g_presentation) {
    if (&row == found) break;
    slot += row.kind == DocKind::List;
  }
  return slot < PAGE_LIST_KINDS ? slot : PAGE_LIST_KINDS - 1;
}

static bool list_number_given(const u64 *bits, u8 number) { return (bits[number >> 6] >> (number & 63)) & 1; }

// The number the rules give a list, or, when a list of its kind on this
// page has that one already (a nested list numbered from the levels takes
// the number of a later list; a footnote's list starts again from 0), the
// next one no list has. Only when all 256 are given does a number repeat.
static u8 page_list_number(Renderer *r, DocNode *list, u8 wanted) {
  u64 *bits = r->page->list_numbers.bits[list_kind_slot(list)];
  u8 number = wanted;
  for (u32 tried = 0; tried < 256 && list_number_given(bits, number); ++tried) number = (u8)(number + 1);
  if (list_number_given(bits, number)) number = wanted;
  bits[number >> 6] |= 1ull << (number & 63);
  return number;
}

static void render_list_current(Renderer *r, DocNode *list) {
  String indent = list_indent(r, list);
  HtmlNode *element = new_element(r, list_tag(list), list);
  set_style(r, element, string_concat(r->scratch, S("margin-left:"), indent));
  u8 number = page_list_number(r, list, list_number(r, list));
  note_list_number(r, list, number);
  set_id(r, element, element_name(r, prefix_of(r, list), number));
  place_list(r, list, element);
}

static void render_item_current(Renderer *r, DocNode *item) {
  DocNode *list = item->parent;
  bool inline_list = has_flags(list, DocFlag::ListInline);
  // The number its list took; an item whose parent is no rendered list
  // looks for the number the rules give.
  u64 number = (u8)(r->list_counter - 1);
  if (!inline_list && is_kind(list, DocKind::List)) number = (u8)(number + list_level_sum(list));
  if (is_kind(list, DocKind::List) && r->list_numbers_made) key_table_get(&r->list_numbers, (u64)list, &number);
  String list_id = element_name(r, is_kind(list, DocKind::List) ? prefix_of(r, list) : String{}, number);
  // An item whose list is not open goes where the walk is.
  OpenElement *entry = open_entry_with_id(r, list_id);
  if (entry) close_to_entry(r, entry);
  HtmlNode *element = new_element(r, inline_list ? TagIdSpan : TagIdLi, item);
  // Numbered from the page, not from the list: a nested list's items would
  // otherwise repeat the numbers of the outer list's later items.
  set_id(r, element, element_name(r, prefix_of(r, item), next_page_number(r)));
  append_to_current(r, element);
  push(r, element);
}

// ---- Earlier layout, rules 6 and 7: lists and items named by classes ----

// An inline list and a list that is not nested in an item take the next
// page number; a nested list is named by its item's level and its own.
static bool earlier_list_takes_number(DocNode *list) {
  return (list->flags & DocFlag::ListInline) || !is_kind(list->parent, DocKind::Item);
}

// "%Sin_%lu", "%S%lu_%lu" or "%S%lu-%lu", by the list's kind.
static String earlier_list_class(Renderer *r, DocNode *list, u64 number) {
  String prefix = prefix_of(r, list);
  if (list->flags & DocFlag::ListInline) return string_format(r->arena, "%Sin_%llu", prefix, (unsigned long long)number);
  if (is_kind(list->parent, DocKind::Item)) {
    return string_format(r->arena, "%S%llu_%llu", prefix, (unsigned long long)list->parent->level, (unsigned long long)list->level);
  }
  return string_format(r->arena, "%S%llu-%llu", prefix, (unsigned long long)list->level, (unsigned long long)number);
}

// The numbers the lists took (page numbers in the earlier layout), kept for
// their items.
static void note_list_number(Renderer *r, DocNode *list, u64 number) {
  if (!r->list_numbers_made) {
    r->list_numbers_made = true;
    u64 count = 0;
    for (DocNode *node = r->walk_root; !node_is_nil(node); node = node_preorder_next(node, r->walk_root).next) {
      count += node->kind == DocKind::List;
    }
    r->list_numbers = key_table_make(r->scratch, count);
  }
  key_table_put(&r->list_numbers, (u64)list, number);
}

// Rule 6: a class instead of an id, no indent.
static void render_list_earlier(Renderer *r, DocNode *list) {
  u64 number = 0;
  if (earlier_list_takes_number(list)) {
    number = next_page_number(r);
    note_list_number(r, list, number);
  }
  HtmlNode *element = new_element(r, list_tag(list), list);
  class_add(r->arena, element, earlier_list_class(r, list, number));
  if (list->flags & DocFlag::ListInline) set_style(r, element, S("display:inline;"));
  if (list->flags & DocFlag::ListAlpha) set_style(r, element, S("list-style:lower-alpha inside;"));
  place_list(r, list, element);
}

// Rule 7: an item closes to the element that carries its list's class. The
// list's number is the one the list took: counting back from the page
// counter finds it only while nothing in the items before took a number (a
// link, say), and the item would otherwise leave its list. Items of inline
// lists are marked "it_inl", those of bullet lists "it_un" (the icon bullet
// of the default stylesheet).
static void render_item_earlier(Renderer *r, DocNode *item) {
  DocNode *list = item->parent;
  if (is_kind(list, DocKind::List)) {
    u64 number = 0;
    if (earlier_list_takes_number(list)) key_table_get(&r->list_numbers, (u64)list, &number);
    close_to_class(r, earlier_list_class(r, list, number));
  }
  bool inline_list = has_flags(list, DocFlag::ListInline);
  HtmlNode *element = new_element(r, inline_list ? TagIdSpan : TagIdLi, item);
  if (inline_list) {
    class_add(r->arena, element, S("it_inl"));
  } else if (has_flags(list, DocFlag::ListDot)) {
    class_add(r->arena, element, S("it_un"));
  }
  append_to_current(r, element);
  push(r, element);
}

// A list of its own: neither inline nor nested in a list item.
static bool stands_alone(DocNode *list) {
  return !(list->flags & DocFlag::ListInline) && !is_kind(list->parent, DocKind::Item);
}

static void render_list(Renderer *r, DocNode *list) {
  if (stands_alone(list)) close_for_body_block(r, list);
  switch (r->layout) {
    case RenderLayoutEarlier: render_list_earlier(r, list); break;
    default: render_list_current(r, list); break;
  }
}

static void render_item(Renderer *r, DocNode *item) {
  switch (r->layout) {
    case RenderLayoutEarlier: render_item_earlier(r, item); break;
    default: render_item_current(r, item); break;
  }
}

// ============================================================================
// Earlier layout, rules 8 and 9: the document's table of contents and
// footnote list
// ============================================================================

// Rule 8: a "toc" nav with its caption; the entries go into its list, and
// the body's headings find their ids in them.
static void render_toc(Renderer *r, DocNode *node) {
  HtmlNode *nav = new_element(r, TagIdNav, node);
  set_id(r, nav, S("toc"));
  HtmlNode *caption = new_plain_element(r, TagIdP, S("margin-bottom:1rem;font-size:1.5rem;"));
  text_append(r->arena, caption, S("Table of content:"));
  content_append(nav, caption);
  HtmlNode *entries = new_element(r, TagIdUl, node);
  content_append(nav, entries);
  append_to_current(r, nav);
  push(r, entries);
  r->toc = nav;
  r->toc_indexed = false;
}

// Rule 8: a heading of the table of contents is a link to "he_N" in an li
// of the class "toc_i_M", N and M the next two page numbers. The heading's
// words follow inside the link.
static void render_toc_entry(Renderer *r, DocNode *heading) {
  HtmlNode *a = new_element(r, TagIdA, heading);
  String target = element_name(r, plain_prefix(r, DocKind::Heading), next_page_number(r));
  attribute_set(r->arena, a, AttributeIdHref, string_concat(r->arena, S("#"), target));
  HtmlNode *entry = new_element(r, TagIdLi, 0);
  class_add(r->arena, entry, string_with_number(r->arena, S("toc_i_"), String{}, next_page_number(r)));
  append_to_current(r, entry);
  content_append(entry, a);
  // An entry without words has no run to close it.
  if (!node_is_nil(heading->first_child)) push(r, a);
}

// Rule 9: the footnotes that follow go into the list of an "fn_l" nav in
// the container. The list takes the container's place at the bottom of the
// stack, as it is the container of every footnote in the current layout:
// rules that close to the container (a footnote's list items, a separator)
// stay inside it.
static void render_footnote_list(Renderer *r, DocNode *node) {
  close_to_container(r);
  HtmlNode *nav = new_element(r, TagIdNav, node);
  set_id(r, nav, S("fn_l"));
  HtmlNode *footnotes = new_element(r, TagIdUl, node);
  content_append(nav, footnotes);
  content_append(r->container, nav);
  r->container = footnotes;
  r->top->element = footnotes;
}

// ============================================================================
// Separators and tables
// ============================================================================

static void render_separator(Renderer *r, DocNode *node) {
  close_to_container(r);
  content_append(r->container, new_element(r, TagIdHr, node));
}

static void render_table(Renderer *r, DocNode *node) {
  close_for_body_block(r, node);
  if (at_container(r)) {
    HtmlNode *wrapper = new_plain_element(r, TagIdDiv, S("overflow:auto;"));
    class_add(r->arena, wrapper, S("ta_c"));
    content_append(r->container, wrapper);
    push(r, wrapper);
  }
  HtmlNode *table = new_element(r, TagIdTable, node);
  HtmlNode *head = element_new_by_id(r->arena, TagIdThead, String{});
  content_append(head, element_new_by_id(r->arena, TagIdTr, String{}));
  content_append(table, head);
  append_to_current(r, table);
  push(r, table);
}

static HtmlNode *enclosing_table(Renderer *r) {
  if (html_tag_id(current(r)) == TagIdTable) return current(r);
  return ancestor_by_tag(current(r), TagIdTable);
}

static void render_table_header_column(Renderer *r, DocNode *node) {
  HtmlNode *th = new_element(r, TagIdTh, node);
  HtmlNode *row = find_by_tag_and_mark(enclosing_table(r), TagIdTr, 0);
  content_append(html_is_nil(row) ? current(r) : row, th);
  push(r, th);
}

// A table's own body and rows are its children; a table nested in a cell
// keeps its rows to itself.
static HtmlNode *last_child_by_tag(HtmlNode *element, u32 tag_id) {
  for (HtmlNode *child = related(element, HtmlKindContent)->last_child; !html_is_nil(child); child = child->prev) {
    if (html_tag_id(child) == tag_id) return child;
  }
  return html_nil();
}

static HtmlNode *first_child_by_tag_and_mark(HtmlNode *element, u32 tag_id, u8 mark) {
  for (HtmlNode *child = related(element, HtmlKindContent)->first_child; !html_is_nil(child); child = child->next) {
    if (html_tag_id(child) == tag_id && child->mark == mark) return child;
  }
  return html_nil();
}

// The body goes into the table that closing made current; a body of a
// table whose header cell held no words would otherwise land in that cell.
static void render_table_entry(Renderer *r, DocNode *node) {
  HtmlNode *noted = current(r);
  close_to_tag(r, TagIdTable);
  HtmlNode *table = html_tag_id(current(r)) == TagIdTable ? current(r) : html_nil();
  HtmlNode *td = new_element(r, TagIdTd, node);
  if (html_is_nil(table)) {
    // No table is open: the cell stays where the walk is.
    content_append(noted, td);
    push(r, td);
    return;
  }
  HtmlNode *body = last_child_by_tag(table, TagIdTbody);
  if (html_is_nil(body)) {
    body = element_new_by_id(r->arena, TagIdTbody, String{});
    content_append(table, body);
  }
  HtmlNode *row = first_child_by_tag_and_mark(body, TagIdTr, node->level);
  if (html_is_nil(row)) {
    row = element_new_by_id(r->arena, TagIdTr, String{});
    row->mark = node->level;
    content_append(body, row);
  }
  content_append(row, td);
  push(r, td);
}

// ============================================================================
// The kind dispatch
// ============================================================================

// A block of the body outside every quote ends the quote tree, whatever
// the quote ended with (a code block or a separator ends no run of text),
// so a later quote starts a tree of its own instead of joining an earlier
// section's.
static void leave_quotes_at_body_block(Renderer *r, DocNode *node) {
  if (html_is_nil(r->quote_tree)) return;
  switch (node->kind) {
    case DocKind::Heading:
    case DocKind::Paragraph:
    case DocKind::Separator:
    case DocKind::Table:
    case DocKind::List:
    case DocKind::Block:
    case DocKind::Context:
      if (stands_in_body(node)) r->quote_tree = html_nil();
      break;
    default: break;
  }
}

static void render_node(Renderer *r, DocNode **walk) {
  DocNode *node = *walk;
  leave_quotes_at_body_block(r, node);
  switch (node->kind) {
    case DocKind::Word: render_word(r, walk); break;
    case DocKind::Heading: render_heading(r, node); break;
    case DocKind::Checkbox: render_checkbox(r, node); break;
    case DocKind::Quote: render_quote(r, node); break;
    case DocKind::FootNoteReference: render_footnote_reference(r, node); break;
    case DocKind::FootNote: render_footnote(r, node); break;
    case DocKind::InternalLinkReference: render_internal_link_reference(r, node); break;
    case DocKind::Block: render_block(r, walk); break;
    case DocKind::HtmlBlock: render_html_block(r, node); break;
    case DocKind::UnformatedText: render_inline_code(r, node); break;
    case DocKind::Context: render_context(r, node); break;
    case DocKind::ReservedContextKeyword: render_keyword(r, node); break;
    case DocKind::ContextDocument: render_document_context(r, node); break;
    case DocKind::Paragraph: render_paragraph(r, node); break;
    case DocKind::List: render_list(r, node); break;
    case DocKind::Item: render_item(r, node); break;
    case DocKind::Separator: render_separator(r, node); break;
    case DocKind::Table: render_table(r, node); break;
    case DocKind::TableHeaderColumn: render_table_header_column(r, node); break;
    case DocKind::TableEntry: render_table_entry(r, node); break;
    case DocKind::TOC:
      if (earlier_layout(r)) render_toc(r, node);
      break;
    case DocKind::FootnoteList:
      if (earlier_layout(r)) render_footnote_list(r, node);
      break;
    default: break;  // File, Desc and kinds a parse never links: their children still render
  }
}

// ============================================================================
// The end of a run and the closing rules
// ============================================================================

#define KIND_BIT(kind) (1ull << DocKind::kind)

static bool is_any_kind(DocNode *node, u64 kind_bits) {
  return !node_is_nil(node) && node->kind < 64 && ((1ull << node->kind) & kind_bits) != 0;
}

static const u64 k_open_flags = DocFlag::StrongOpen | DocFlag::EmphasisOpen;
static const u64 k_close_flags = DocFlag::StrongClose | DocFlag::EmphasisClose;

static bool is_last_child_of_desc(DocNode *node) { return is_kind(node->parent, DocKind::Desc) && node_is_nil(node->next); }

static bool run_goes_on(DocNode *n, DocNode *x) {
  return is_kind(x, DocKind::Word) && !has_flags(x, DocFlag::LinkRemote | DocFlag::LinkLocal) && !has_flags(x, k_open_flags) &&
         !has_flags(n, k_close_flags) && !is_last_child_of_desc(n);
}

// What a word that ends a run lies in, found in one climb: the nearest
// context and table, and whether a quote holds it.
struct RunSurroundings {
  DocNode *context;
  DocNode *table;
  bool in_quote;
};

static RunSurroundings surroundings_of(DocNode *word) {
  RunSurroundings around = {NIL_NODE, NIL_NODE, false};
  for (DocNode *at = word->parent; !node_is_nil(at); at = at->parent) {
    if (at->kind == DocKind::Context && node_is_nil(around.context)) around.context = at;
    if (at->kind == DocKind::Table && node_is_nil(around.table)) around.table = at;
    if (at->kind == DocKind::Quote) around.in_quote = true;
  }
  return around;
}

static void close_after_run(Renderer *r, DocNode *n, DocNode *x) {
  ASSERT(n->kind == DocKind::Word);  // so n itself is none of the kinds looked for above it
  RunSurroundings around = surroundings_of(n);
  bool parent_is_item = is_kind(n->parent, DocKind::Item);
  // 1. The element of the run is closed unless the text goes on.
  bool x_inline_context = is_kind(x, DocKind::Context) && has_flags(x, DocFlag::ContextInline);
  if (!parent_is_item && !x_inline_context) {
    bool x_continues = is_any_kind(x, KIND_BIT(FootNoteReference) | KIND_BIT(UnformatedText) | KIND_BIT(Checkbox) |
                                          KIND_BIT(HtmlBlock) | KIND_BIT(InternalLinkReference)) ||
                       has_flags(x, k_open_flags);
    bool sentence_ends = !is_kind(n->next, DocKind::Word) || has_flags(n, k_close_flags);
    if (!x_continues && sentence_ends) close_one(r);
  }
  // 2. Strong and emphasised text ends with its run.
  u32 tag = html_tag_id(current(r));
  if (tag == TagIdStrong || tag == TagIdEm) close_one(r);
  // 3. Leaving a quote forgets its tree.
  if (around.in_quote && !inside_quote(x)) r->quote_tree = html_nil();
  // 4. The parts of an inline context are separated by a middle dot.
  if (has_flags(around.context, DocFlag::ContextInline) && !node_is_nil(n->parent->next)) {
    text_append(r->arena, current(r), S(" \xC2\xB7 "));
  }
  // 5. The last item of a list ends the list. A list that follows keeps
  // the item open only when it is nested in that item (or one around it);
  // any other list would otherwise land inside the item.
  bool x_continues_item = is_any_kind(x, KIND_BIT(Item) | KIND_BIT(Word) | KIND_BIT(UnformatedText) |
                                             KIND_BIT(FootNoteReference) | KIND_BIT(InternalLinkReference)) ||
                          (is_kind(x, DocKind::List) && is_kind(x->parent, DocKind::Item) && lies_under(n, x->parent));
  if (parent_is_item && !x_continues_item) close_to_container(r);
  // 6. Tables: the cell, or the table, ends.
  DocNode *table = around.table;
  if (node_is_nil(table)) return;
  if (!is_any_kind(x, KIND_BIT(TableEntry) | KIND_BIT(Word) | KIND_BIT(Table) | KIND_BIT(FootNoteReference) |
                          KIND_BIT(InternalLinkReference) | KIND_BIT(UnformatedText) | KIND_BIT(TableHeaderColumn))) {
    close_to_container(r);
  } else if (is_kind(x, DocKind::Table)) {
    if (x->parent == table) {
      close_to_class(r, S("ta_c"));
    } else {
      close_to_container(r);
    }
  } else if (!is_any_kind(n->next, KIND_BIT(Word) | KIND_BIT(UnformatedText)) &&
             !is_any_kind(n->first_child, KIND_BIT(UnformatedText) | KIND_BIT(FootNoteReference)) &&
             !is_kind(n->parent, DocKind::Desc)) {
    close_to_tag(r, TagIdTable);
  }
}

static void end_of_node(Renderer *r, DocNode *n, DocNode *x) {
  if (is_kind(n->parent, DocKind::Block) || is_kind(x, DocKind::Desc) || is_hidden_keyword(n->parent)) return;
  if (n->kind != DocKind::Word || run_goes_on(n, x)) return;
  r->last_text_element = current(r);
  flush_words(r, n);
  r->last_buffered_word = NIL_NODE;
  r->text_mode = TextPlain;
  close_after_run(r, n, x);
}

// ============================================================================
// The walk
// ============================================================================

// The node after a node's subtree in document order, within root.
static DocNode *next_after_subtree(DocNode *node, DocNode *root) {
  for (DocNode *at = node; !node_is_nil(at) && at != root; at = at->parent) {
    if (!node_is_nil(at->next)) return at->next;
  }
  return NIL_NODE;
}

// Renders first and the nodes after it within root; the walk passes over
// skip and its subtree (the end-of-run rules still see skip as next).
static void walk(Renderer *r, DocNode *first, DocNode *root, DocNode *skip) {
  for (DocNode *node = first; !node_is_nil(node);) {
    if (node->flags & DocFlag::HasAnchor) render_anchor(r, node);
    render_node(r, &node);
    DocNode *next = node_preorder_next(node, root).next;
    end_of_node(r, node, next);
    if (next == skip) next = next_after_subtree(skip, root);
    node = next;
  }
}

// Earlier layout, rule 8: the parser puts the table of contents after the
// body, but the body's headings take their ids from its entries, so a walk
// from the document's root renders it first. Returns the node rendered.
static DocNode *render_toc_first(Renderer *r, DocNode *first) {
  if (!earlier_layout(r) || !r->document || first != r->document->root) return NIL_NODE;
  DocNode *toc = r->document->toc_node;
  if (node_is_nil(toc) || !lies_under(toc, first)) return NIL_NODE;
  walk(r, toc, toc, NIL_NODE);
  close_to_container(r);
  r->last_text_element = html_nil();
  return toc;
}

void render_nodes(PageContext *page, DocNode *first, const ParseResult *document, HtmlNode *container,
                  u64 list_counter, u64 link_counter, HtmlNode *toc, const RenderOptions *options) {
  if (node_is_nil(first) || html_is_nil(container)) return;
  ArenaMark scratch = scratch_begin_avoiding(page->arena);
  Renderer r = {};
  r.page = page;
  r.arena = page->arena;
  r.scratch = scratch.arena;
  r.document = document;
  DocNode *root = document ? document->root : 0;
  r.walk_root = lies_under(first, root) ? root : first;
  r.container = container;
  r.top = PUSH_STRUCT(scratch.arena, OpenElement);
  r.top->element = container;
  r.last_buffered_word = NIL_NODE;
  r.last_text_element = html_nil();
  r.quote_tree = html_nil();
  r.list_counter = list_counter;
  r.link_counter = link_counter;
  r.toc = html_is_nil(toc) ? html_nil() : toc;
  r.layout = options ? options->layout : RenderLayoutCurrent;
  r.title_region = options && options->title_region ? options->title_region : html_nil();
  r.panel_region = options && options->panel_region ? options->panel_region : html_nil();
  r.title_heading = r.title_after = html_nil();
  r.document_title = document ? document->title : NIL_NODE;
  DocNode *rendered_first = render_toc_first(&r, first);
  walk(&r, first, r.walk_root, rendered_first);
  scratch_end(scratch);
}
