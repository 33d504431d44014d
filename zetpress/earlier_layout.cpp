/*
 * Turns a rendered document into the earlier layout in three stages. The contents list and the
 * footnote list are unlinked from the document, each is rendered into a nav of its own, and at the
 * end one walk over the finished elements rewrites ids, classes and styles in place. The walk
 * recognises elements by the ids the renderer gave them and finds the document node behind a list
 * or keyword by its offset. Entry links and list names draw on next_page_number, so the order of
 * the calls decides the numbers in the output.
 */
#include "zetpress/earlier_layout.h"

#include "foundation/format.h"
#include "site/renderer.h"

static const RenderOptions k_earlier = {RenderNamingEarlier};

//------------------------------------------------------------------------------
// Table of contents and footnote list

static void node_detach(DocNode *node) {
  // A node without a parent counts as detached already, so a second call or a document lacking the
  // list changes nothing.
  if (node_is_nil(node) || node_is_nil(node->parent)) return;
  DocNode *parent = node->parent;
  if (parent->first_child == node) parent->first_child = node->next;
  if (parent->last_child == node) parent->last_child = node->prev;
  // The nil node marks the end of a sibling chain and must not be written to, so a neighbour is
  // changed only when it is a real node. For an only child both links of the parent have become
  // nil by now.
  if (!node_is_nil(node->prev)) node->prev->next = node->next;
  if (!node_is_nil(node->next)) node->next->prev = node->prev;
  node->prev = node->next = node->parent = NIL_NODE;
  parent->child_count -= 1;
}

EarlierLists detach_earlier_lists(ParseResult *document) {
  EarlierLists lists = {document->toc_node, document->footnote_list};
  node_detach(lists.toc);
  node_detach(lists.footnotes);
  return lists;
}

static HtmlNode *element_with(Arena *arena, u32 tag_id, String id, String style) {
  HtmlNode *element = element_new_by_id(arena, tag_id, String{});
  attribute_set(arena, element, AttributeIdId, id);
  attribute_set(arena, element, AttributeIdStyle, style);
  return element;
}

// A heading rendered alone gives its element; the entry is that element as
// a link, so the body heading made from the same node finds its id there.
HtmlNode *render_earlier_toc(Arena *arena, const ParseResult *document, DocNode *toc, HtmlNode *container) {
  HtmlNode *nav = element_with(arena, TagIdNav, S("toc"), String{});
  content_append(nav, element_with(arena, TagIdP, String{}, S("margin-bottom:1rem;font-size:1.5rem;")));
  text_append(arena, related(nav, HtmlKindContent)->last_child, S("Table of content:"));
  HtmlNode *ul = element_new_by_id(arena, TagIdUl, String{});
  content_append(nav, ul);
  content_append(container, nav);
  // The nav is already in the container here, so the caller gets a real element even for a
  // document without a contents list.
  if (node_is_nil(toc)) return nav;
  for (DocNode *heading = toc->first_child; !node_is_nil(heading); heading = heading->next) {
    // Two numbers are taken per heading, the link's first, before it is rendered. If the calls
    // give 7 and 8, the entry links to "#he_7" and its item has the class "toc_i_8". Swapping them
    // or leaving one out shifts the later numbers too.
    u64 link_number = next_page_number();
    u64 item_number = next_page_number();
    HtmlNode *li = element_new_by_id(arena, TagIdLi, String{});
    class_add(arena, li, string_format(arena, "toc_i_%llu", (unsigned long long)item_number));
    content_append(ul, li);
    // A div outside the page takes the rendering, so that the heading's element can be picked out
    // and changed before it joins the list.
    HtmlNode *holder = element_new_by_id(arena, TagIdDiv, String{});
    render_nodes(arena, heading, document, holder, 0, 0, html_nil(), &k_earlier);
    HtmlNode *entry = related(holder, HtmlKindContent)->first_child;
    // A heading that renders to nothing, or to bare text first, leaves its list item empty; its
    // two numbers are spent all the same.
    if (!html_is_element(entry)) continue;
    html_detach(entry);
    element_retag(entry, TagIdA);
    attribute_remove(entry, AttributeIdId);
    attribute_set(arena, entry, AttributeIdHref, string_format(arena, "#he_%llu", (unsigned long long)link_number));
    content_append(li, entry);
  }
  return nav;
}

HtmlNode *render_earlier_footnotes(Arena *arena, const ParseResult *document, DocNode *footnotes, HtmlNode *container) {
  HtmlNode *nav = element_with(arena, TagIdNav, S("fn_l"), String{});
  HtmlNode *ul = element_new_by_id(arena, TagIdUl, String{});
  content_append(nav, ul);
  content_append(container, nav);
  if (node_is_nil(footnotes)) return nav;
  for (DocNode *footnote = footnotes->first_child; !node_is_nil(footnote); footnote = footnote->next) {
    render_nodes(arena, footnote, document, ul, 0, 0, html_nil(), &k_earlier);
  }
  return nav;
}

//------------------------------------------------------------------------------
// Passes over the rendered elements

static constexpr StringLiteral k_block_style =
    "color:#3a3c3c;margin-top:0.5rem;display:inline-block;background-color:#f1f1f1;border-radius:2px;"
    "width:fit-content;padding:1em 1.2em;white-space:pre;";
static constexpr StringLiteral k_inline_code_style =
    "font-family:'Fira Code';line-height: 1.4rem;color:#161616;display:inline-block;background-color:#f1f1f1;"
    "width:fit-content;font-size:0.9em;padding:0 0.2em;white-space:pre;";
static constexpr StringLiteral k_context_style = "margin-top:0.1rem;";
static constexpr StringLiteral k_footnote_reference_style = "margin-right:1.5em;position:relative;white-space:pre;";

// A numbered id the renderer gave: the prefix followed by digits only.
static bool has_numbered_id(HtmlNode *element, String prefix) {
  String id = attribute_value(element, AttributeIdId);
  // At least one digit must follow the prefix: "pa_12" passes, while "pa_" and "pa_1a" do not, so
  // an id of another shape is left alone by the passes.
  if (id.size <= prefix.size || !string_starts_with(id, prefix)) return false;
  for (u64 i = prefix.size; i < id.size; ++i) {
    if (!char_is_digit(id.data[i])) return false;
  }
  return true;
}

static void replace_style(Arena *arena, HtmlNode *element, String style) {
  // Setting a style adds a value beside those present, which drop_margin_left makes use of, so the
  // old values have to go first.
  attribute_remove(element, AttributeIdStyle);
  attribute_set(arena, element, AttributeIdStyle, style);
}

// The style values of an element without those that set margin-left.
static void drop_margin_left(Arena *arena, HtmlNode *element) {
  HtmlNode *style = attribute_find(element, AttributeIdStyle);
  if (html_is_nil(style)) return;
  // The kept values are gathered before the attribute is removed, as removal takes away the chain
  // being walked. Each value stays or goes whole, judged by its start: of "margin-left:2em;" and
  // "color:red;" the second is put back. With nothing kept, the element ends up without a style
  // attribute.
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList kept = {};
  for (HtmlNode *value = style->first_child; !html_is_nil(value); value = value->next) {
    if (!string_starts_with(value->text, S("margin-left:"))) list_push(scratch.arena, &kept, value->text);
  }
  attribute_remove(element, AttributeIdStyle);
  for (StringNode *value = kept.first; value; value = value->next) attribute_set(arena, element, AttributeIdStyle, value->string);
  scratch_end(scratch);
}

// The lists and keywords of a document, found again by the offsets their
// elements carry.
struct NodeIndex {
  DocNode **nodes;
  u64 count;
};

static NodeIndex index_nodes(Arena *arena, const ParseResult *document) {
  NodeIndex index = {};
  DocNode *root = document->root;
  for (DocNode *node = root; !node_is_nil(node); node = node_preorder_next(node, root).next) {
    // This test and the one in the filling loop must stay the same, since the count made here
    // sizes the array.
    if (node->kind == DocKind::List || node->kind == DocKind::ReservedContextKeyword) index.count += 1;
  }
  index.nodes = PUSH_ARRAY(arena, DocNode *, index.count);
  u64 at = 0;
  for (DocNode *node = root; !node_is_nil(node); node = node_preorder_next(node, root).next) {
    if (node->kind == DocKind::List || node->kind == DocKind::ReservedContextKeyword) index.nodes[at++] = node;
  }
  return index;
}

static DocNode *node_at(const NodeIndex *index, u32 kind, u64 offset) {
  for (u64 i = 0; i < index->count; ++i) {
    if (index->nodes[i]->kind == kind && index->nodes[i]->offset == offset) return index->nodes[i];
  }
  return NIL_NODE;
}

// 4.2: code blocks, inline code and context contents take their default
// styles; inline code has no id.
static void default_styles(Arena *arena, HtmlNode *element) {
  u32 tag = html_tag_id(element);
  if (tag == TagIdSpan && class_has(element, S("bl_"))) attribute_set(arena, element, AttributeIdStyle, string_from_literal(k_block_style));
  if (tag == TagIdCode && has_numbered_id(element, S("un_"))) {
    attribute_remove(element, AttributeIdId);
    attribute_set(arena, element, AttributeIdStyle, string_from_literal(k_inline_code_style));
  }
  if (tag == TagIdDiv && class_has(element, S("co_"))) attribute_set(arena, element, AttributeIdStyle, string_from_literal(k_context_style));
}

// 4.3 and 4.4: a paragraph outside a context has no id and no margin from
// headings; paragraphs and headings inside one are named by their level.
static void lines(Arena *arena, HtmlNode *element) {
  u32 tag = html_tag_id(element);
  if (tag == TagIdP && has_numbered_id(element, S("pa_"))) {
    attribute_remove(element, AttributeIdId);
    drop_margin_left(arena, element);
  }
  if (tag != TagIdSpan) return;
  if (has_numbered_id(element, S("pa_"))) {
    // The number in the new id is the element's mark, not the renderer's count: a span "pa_31"
    // with mark 2 becomes "co_p_2".
    attribute_set(arena, element, AttributeIdId, string_format(arena, "co_p_%lu", (unsigned long)element->mark));
  } else if (has_numbered_id(element, S("he_"))) {
    attribute_set(arena, element, AttributeIdId, string_format(arena, "co_he_%lu", (unsigned long)element->mark));
  }
}

// 4.5: footnote references keep their place in the text.
static void footnote_reference(Arena *arena, HtmlNode *element) {
  if (html_tag_id(element) != TagIdA || !string_starts_with(attribute_value(element, AttributeIdHref), S("#fo_"))) return;
  if (!string_starts_with(attribute_value(element, AttributeIdStyle), S("display:inline;"))) return;
  replace_style(arena, element, string_from_literal(k_footnote_reference_style));
}

// 4.6: a list is named by a class made of its levels, without indent.
static void list(Arena *arena, const NodeIndex *index, HtmlNode *element) {
  if (!has_numbered_id(element, S("l_"))) return;
  DocNode *node = node_at(index, DocKind::List, element->offset);
  if (node_is_nil(node)) return;
  String name;
  // Inline is tested first, so an inline list inside an item still gets an "l_in_" name. Otherwise
  // a list of level 2 in an item of level 1 becomes "l_1_2", and one outside items with level 1
  // and page number 9 becomes "l_1-9". The nested form takes no page number.
  if (node->flags & DocFlag::ListInline) {
    name = string_format(arena, "l_in_%llu", (unsigned long long)next_page_number());
  } else if (node->parent->kind == DocKind::Item) {
    name = string_format(arena, "l_%lu_%lu", (unsigned long)node->parent->level, (unsigned long)node->level);
  } else {
    name = string_format(arena, "l_%lu-%llu", (unsigned long)node->level, (unsigned long long)next_page_number());
  }
  // The old style holds the indent, so it is cleared before the inline and alpha styles are added;
  // a list with both flags gets both.
  attribute_remove(element, AttributeIdId);
  attribute_remove(element, AttributeIdStyle);
  class_add(arena, element, name);
  if (node->flags & DocFlag::ListInline) attribute_set(arena, element, AttributeIdStyle, S("display:inline;"));
  if (node->flags & DocFlag::ListAlpha) attribute_set(arena, element, AttributeIdStyle, S("list-style:lower-alpha inside;"));
}

// 4.7: items have no id; those of inline lists are marked "it_inl", those
// of bullet lists "it_un" (the icon bullet of the default stylesheet).
static void item(Arena *arena, HtmlNode *element) {
  if (!has_numbered_id(element, S("i_"))) return;
  attribute_remove(element, AttributeIdId);
  // The walk reaches the list before its items and may have removed its id by then, so the list's
  // tag is what tells bullet lists apart. Other items lose their id and gain no class.
  HtmlNode *list_element = nearest_element(element->parent);
  if (html_tag_id(element) == TagIdSpan) {
    class_add(arena, element, S("it_inl"));
  } else if (list_element && html_tag_id(list_element) == TagIdUl) {
    class_add(arena, element, S("it_un"));
  }
}

// 4.10: keyword spans carry the keyword's name as their class; author
// links, categories and dates also "cor_". The category has no id.
static void keyword(Arena *arena, const NodeIndex *index, HtmlNode *element) {
  if (html_tag_id(element) != TagIdSpan || html_is_nil(attribute_find(element, AttributeIdTitle))) return;
  DocNode *node = node_at(index, DocKind::ReservedContextKeyword, element->offset);
  // The title must repeat the keyword's text, so a span that merely shares the offset is passed
  // over.
  if (node_is_nil(node) || !node->key_entry || !string_equal(attribute_value(element, AttributeIdTitle), node->text)) return;
  const MetadataKey *key = node->key_entry;
  bool marked = key->number == 3 || key->number == 11 || key->group == 0x1000;
  if (key->number == 11) attribute_remove(element, AttributeIdId);
  if (marked) class_add(arena, element, S("cor_"));
  class_add(arena, element, node->text);
}

void apply_earlier_rules(Arena *arena, const ParseResult *document, HtmlNode *root) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  NodeIndex index = index_nodes(scratch.arena, document);
  // Parents come before children, and the passes change attributes and classes without moving
  // elements, so the walk can go on from the current node. Lists draw their page numbers in this
  // order.
  for (HtmlNode *node = root; !html_is_nil(node); node = preorder_next(node, root).node) {
    if (!html_is_element(node)) continue;
    default_styles(arena, node);
    lines(arena, node);
    footnote_reference(arena, node);
    list(arena, &index, node);
    item(arena, node);
    keyword(arena, &index, node);
  }
  scratch_end(scratch);
}
