#include "html/serialise.h"

#include "foundation/format.h"
#include "html/escape.h"

// ---- The text being written ----
//
// A page is tens of thousands of small pieces and a few large texts (the
// site stylesheet of every page's head, a raw view's source). The small
// pieces are copied into chunks filled one after the other; a large text
// written as it stands becomes a piece of its own, not copied at all. So
// nothing is copied twice, and a writer can hand the pieces to the kernel
// in one gathered call.

static const u64 kChunkSize = KB(16);
static const u64 kSharedTextMin = 1024;  // a text this long is referenced, not copied

struct TextHoles;

struct TextOut {
  Arena *arena;
  StringList *pieces;
  u8 *chunk;  // the chunk being filled: its bytes from chunk_start on are not listed yet
  u64 chunk_start;
  u64 size;
  u64 capacity;
  TextHoles *holes;  // null: no node's text is left out
};

// The nodes whose texts are left out, and where: the number of pieces
// listed before each, in the order met.
struct TextHoles {
  HtmlNode *const *nodes;
  u32 count;
  u32 met;
  u64 at_piece[8];
  u32 order[8];
  bool twice;
};

static void out_flush(TextOut *out) {
  if (out->size > out->chunk_start) {
    list_push(out->arena, out->pieces, String{out->chunk + out->chunk_start, out->size - out->chunk_start});
  }
  out->chunk_start = out->size;
}

static void out_new_chunk(TextOut *out) {
  out_flush(out);
  out->chunk = PUSH_ARRAY_NO_ZERO(out->arena, u8, kChunkSize);
  out->chunk_start = out->size = 0;
  out->capacity = kChunkSize;
}

static void out_put(TextOut *out, String text) {
  if (text.size == 0) return;
  if (text.size >= kSharedTextMin) {
    out_flush(out);
    list_push(out->arena, out->pieces, text);
    return;
  }
  if (out->size + text.size > out->capacity) out_new_chunk(out);
  bytes_copy(out->chunk + out->size, text.data, text.size);
  out->size += text.size;
}

// A node whose text is left out: the pieces so far end at its place.
static inline bool out_hole(TextOut *out, HtmlNode *node) {
  TextHoles *holes = out->holes;
  if (!holes) return false;
  for (u32 i = 0; i < holes->count; ++i) {
    if (holes->nodes[i] != node) continue;
    out_flush(out);
    if (holes->met == holes->count) {
      holes->twice = true;
      return true;
    }
    holes->at_piece[holes->met] = out->pieces->count;
    holes->order[holes->met++] = i;
    return true;
  }
  return false;
}

// One byte of the markup itself ("<", a quote) without a copy call.
static inline void out_byte(TextOut *out, u8 byte) {
  if (out->size + 1 > out->capacity) out_new_chunk(out);
  out->chunk[out->size++] = byte;
}

// The name an element prints: its schema row's, or as written when the
// name is not in the schema.
static String element_name(HtmlNode *element) {
  return element->tag && element->tag->name.size ? string_from_literal(element->tag->name) : element->text;
}

// Values are written between double quotes; a double quote inside one (from
// a value quoted with single quotes, or set from a document's text) is
// written as "&quot;" so that it cannot end the value early.
static void write_attributes(HtmlNode *list, TextOut *out) {
  for (HtmlNode *attribute = list->first_child; !html_is_nil(attribute); attribute = attribute->next) {
    out_byte(out, ' ');
    out_put(out, attribute->text);
    bool single_valued = attribute->attribute && (attribute->attribute->flags & AttributeSingleValued);
    for (HtmlNode *value = attribute->first_child; !html_is_nil(value); value = value->next) {
      bool first = html_is_nil(value->prev);
      bool last = html_is_nil(value->next);
      if (first) {
        out_byte(out, '=');
        out_byte(out, '"');
      }
      String text = value->text;  // nearly every value holds no double quote: no escape call
      if (!out_hole(out, value)) {
        out_put(out, string_has_byte(text, '"') ? attribute_quote_escape(out->arena, text) : text);
      }
      if (single_valued && !last) out_byte(out, ' ');
      if (last) out_byte(out, '"');
    }
    out_byte(out, ' ');
  }
}

static void write_open(HtmlNode *node, TextOut *out) {
  if (node->kind == HtmlKindElement) {
    out_byte(out, '<');
    out_put(out, element_name(node));
    HtmlNode *list = node->first_child;
    if (!html_is_nil(list) && list->kind == HtmlKindAttributeList) write_attributes(list, out);
    out_byte(out, '>');
  } else if (node->kind == HtmlKindContent && node->text.size) {
    out_put(out, node->text);
  }
}

// ---- Raw text ----
//
// A browser reads the content of script and style as it stands: no entity
// is decoded there, and only the element's own closing tag ends it. Text
// nodes inside are therefore written as they were before any escaping (their
// source_text), with the sequences that would end the element early
// defused: "</script" in any case becomes "<\/script" (likewise for style),
// and in a script "<!--" becomes "<\!--", since after it a "<script" in the
// text would keep the real closing tag from closing.
//
// The schema's raw-text flag is not the test: it also marks pre and code,
// whose content the tag parser keeps as written but a browser reads as
// ordinary text, entities included.

static constexpr u32 g_raw_text_tags[] = {TagIdScript, TagIdStyle};

static bool is_raw_text_element(HtmlNode *element) {
  if (!html_is_element(element) || !element->tag) return false;
  for (u32 id : g_raw_text_tags) {
    if (element->tag->id == id) return true;
  }
  return false;
}

static bool is_text(HtmlNode *node) { return !html_is_nil(node) && node->kind == HtmlKindContent && node->text.size; }

// The text of a node as written, before any escaping.
static String written_text(HtmlNode *text) { return text->source_text.size ? text->source_text : text->text; }

// Whether the "<" at the start of rest would end the element named name, or
// open a comment in a script.
static bool needs_defusing(String rest, String name, bool script) {
  if (script && string_starts_with(rest, S("<!--"))) return true;
  return string_starts_with(rest, S("</")) && string_starts_with(string_skip(rest, 2), name, MatchCaseInsensitive);
}

static bool has_open_angle(String text) { return text.size && memchr(text.data, '<', text.size) != 0; }

static void write_raw_text(String text, String name, bool script, TextOut *out) {
  u64 from = 0;
  for (u64 i = 0; i < text.size; ++i) {
    const u8 *angle = (const u8 *)memchr(text.data + i, '<', text.size - i);
    if (!angle) break;
    i = (u64)(angle - text.data);
    if (!needs_defusing(string_skip(text, i), name, script)) continue;
    out_put(out, substring(text, IndexRange{from, i + 1}));
    out_byte(out, '\\');
    from = i + 1;
  }
  if (from < text.size) out_put(out, string_skip(text, from));
}

// Writes the run of text nodes that starts at first inside a raw-text
// element as one text, so that a sequence split over several nodes is still
// found; returns the last node of the run. A run without any "<" needs no
// defusing: its texts are written as they stand.
static HtmlNode *write_raw_run(HtmlNode *element, HtmlNode *first, TextOut *out) {
  HtmlNode *last = first;
  bool angles = false;
  for (HtmlNode *node = first; is_text(node); node = node->next) {
    angles = angles || has_open_angle(written_text(node));
    last = node;
  }
  if (!angles) {
    for (HtmlNode *node = first;; node = node->next) {
      out_put(out, written_text(node));
      if (node == last) break;
    }
    return last;
  }
  String text = written_text(first);
  if (last != first) {
    StringList pieces = {};
    for (HtmlNode *node = first;; node = node->next) {
      list_push(out->arena, &pieces, written_text(node));
      if (node == last) break;
    }
    text = string_join(out->arena, &pieces, 0);
  }
  String name = element_name(element);
  write_raw_text(text, name, element->tag->id == TagIdScript, out);
  return last;
}

// ---- The walk ----

static void write_close(HtmlNode *node, TextOut *out) {
  if (node->kind != HtmlKindElement) return;
  if (node->tag && (node->tag->flags & TagVoid)) return;
  out_byte(out, '<');
  out_byte(out, '/');
  out_put(out, element_name(node));
  out_byte(out, '>');
}

static void write_tree(HtmlNode *root, TextOut *out) {
  HtmlNode *node = root->first_child;
  while (!html_is_nil(node) && node != root) {
    HtmlNode *element = is_text(node) ? nearest_element(node) : 0;
    if (out_hole(out, node)) {
      // left out; a text node has no children
    } else if (element && is_raw_text_element(element)) {
      node = write_raw_run(element, node, out);  // a text node has no children
    } else {
      write_open(node, out);
    }
    // The attribute list was written with its element; the walk goes on at
    // the content.
    HtmlNode *child = node->first_child;
    if (node->kind == HtmlKindElement && !html_is_nil(child) && child->kind == HtmlKindAttributeList) child = child->next;
    if (!html_is_nil(child)) {
      node = child;
      continue;
    }
    // Close the node and every ancestor the walk climbs out of.
    HtmlNode *at = node;
    node = html_nil();
    while (!html_is_nil(at) && at != root) {
      write_close(at, out);
      if (!html_is_nil(at->next)) {
        node = at->next;
        break;
      }
      at = at->parent;
    }
  }
}

void html_serialise(Arena *arena, HtmlNode *root, StringList *out) {
  if (html_is_nil(root)) return;
  TextOut text = {arena, out, 0, 0, 0, 0, 0};
  write_tree(root, &text);
  out_flush(&text);
}

String html_raw_text(Arena *arena, String text, bool script) {
  if (!has_open_angle(text)) return text;
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList pieces = {};
  TextOut out = {scratch.arena, &pieces, 0, 0, 0, 0, 0};
  write_raw_text(text, script ? S("script") : S("style"), script, &out);
  out_flush(&out);
  String written = string_join(arena, &pieces, 0);
  scratch_end(scratch);
  return written;
}

String html_serialise_text(Arena *arena, HtmlNode *root) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList pieces = {};
  html_serialise(scratch.arena, root, &pieces);
  String text = string_join(arena, &pieces, 0);
  scratch_end(scratch);
  return text;
}

bool html_serialise_around(Arena *arena, HtmlNode *root, HtmlNode *const *holes, u32 count, String *texts,
                           u32 *order) {
  TextHoles found = {holes, count, 0, {}, {}, false};
  if (count > ARRAY_COUNT(found.order) || html_is_nil(root)) return false;
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList pieces = {};
  TextOut out = {scratch.arena, &pieces, 0, 0, 0, 0, &found};
  write_tree(root, &out);
  out_flush(&out);
  bool whole = found.met == count && !found.twice;
  if (whole) {
    StringNode *piece = pieces.first;
    u64 at = 0;
    for (u32 i = 0; i <= count; ++i) {
      u64 end = i < count ? found.at_piece[i] : pieces.count;
      StringList part = {};
      for (; at < end; ++at, piece = piece->next) list_push(scratch.arena, &part, piece->string);
      texts[i] = string_join(arena, &part, 0);
      if (i < count) order[i] = found.order[i];
    }
  }
  scratch_end(scratch);
  return whole;
}
