// Lists and tables. A list's nesting follows the indentation of its item
// markers; a table's column groups are found again on every line by the
// character column of their border pipe.
#include "zet/lists.h"

#include "foundation/text.h"

// ===========================================================================
// Lists
// ===========================================================================

// "." after the text of an inline list's item ends the list.
bool rule_inline_list_end(Parser *p) {
  ParseContext *x = p->top;
  if (x->kind != ContextInline || x->node->kind != DocKind::Item) return false;
  if (!(x->node->parent->flags & DocFlag::ListInline) || !is_punct(p, current_token(p), '.')) return false;
  while (!at_document_context(p) && p->top->kind != ContextList) pop_context(p);
  pop_context(p);
  consume(p);
  return true;
}

// "N." in running text starts an inline list, or ends the current item so
// that the list reads the number as its next marker.
bool rule_inline_list_start(Parser *p) {
  ParseContext *x = p->top;
  if (x->kind != ContextInline) return false;
  if (!is_unescaped(current_token(p), Tok::Number) || !is_punct(p, next_token(p), '.')) return false;
  if (x->node->kind != DocKind::Item) {
    push_context(p, ContextList, x->node)->list_flags = DocFlag::ListInline;
  } else {
    pop_context(p);
  }
  return true;
}

// Whether the marker t goes on with list l, by the list's marker style.
static bool marker_continues(const Parser *p, DocNode *list, Token t) {
  if (list->flags & DocFlag::ListNumbered) return is_kind(t, Tok::Number) || is_punct(p, t, '.');
  if (list->flags & DocFlag::ListDot) return is_punct(p, t, '.');
  if (list->flags & DocFlag::ListAlpha) {
    return !(is_kind(t, Tok::Number) || (is_kind(t, Tok::Identifier) && token_width(t) >= 2));
  }
  return true;
}

// The marker T continues the list, nests a new one in its last item, ends
// the lists deeper than itself, or starts a list.
void rule_list(Parser *p) {
  ParseContext *x = p->top;
  Token t = current_token(p);
  bool fresh = x->node->kind != DocKind::List;
  u64 list_flags = x->list_flags;
  u64 m = indent_before(p);
  if (!fresh && is_kind(t, Tok::Punct) && !(x->node->flags & DocFlag::ListDot) && m > 0) m -= 1;
  bool popped_self = false;
  while (!at_document_context(p) && m < p->top->node->indent) {
    popped_self |= p->top == x;
    pop_context(p);
  }
  DocNode *list = p->top->node;
  bool nested = false;
  if (!fresh) {
    bool continues = false;
    if (list->kind != DocKind::List) {
      continues = false;
    } else if (list->indent < m) {
      // Deeper in, only a marker nests a list; any other line (a
      // paragraph, a quote, a table) ends the lists and is read whole.
      nested = continues = starts_list_line(p);
    } else {
      continues = marker_continues(p, list, t);
    }
    if (!continues) {
      // A line start that holds a list (left by a block closed inside it)
      // would hand the marker straight back; it goes with the lists.
      while (p->top->kind == ContextList ||
             (p->top->kind == ContextLineStart && p->top->node->kind == DocKind::List)) {
        pop_context(p);
      }
      return;
    }
  }
  while (p->top->node->kind == DocKind::List && p->top->node->indent > m) pop_context(p);
  list = p->top->node;
  if (fresh || nested) {
    u64 flags = list_flags;
    if (is_kind(t, Tok::Identifier)) flags |= DocFlag::ListAlpha;
    if (nested) flags |= DocFlag::ListNested;
    if (is_kind(t, Tok::Number)) flags |= DocFlag::ListNumbered;
    if (is_punct(p, t, '.')) flags |= DocFlag::ListDot;
    DocNode *made = make_node(p, DocKind::List, flags, t);
    made->indent = (u8)m;
    made->level = list->indent != m ? saturate_u8((u64)list->level + 1) : 0;
    if (nested) {
      node_append(list->last_child, made);
      push_context(p, ContextList, made);
    } else {
      node_append(list, made);
      // The list context now works on the new list. When the indentation
      // popped it, a new one is pushed rather than turning whatever context
      // is on top into the list's holder: a line start holding a list would
      // hand every refused marker straight back to the list rule.
      if (popped_self) {
        push_context(p, ContextList, made);
      } else {
        p->top->node = made;
      }
    }
    list = made;
  }
  DocNode *item = make_node(p, DocKind::Item, 0, t);
  node_append(list, item);
  push_context(p, ContextItem, item);
}

// A letter a to h of a lettered list or the number of a numbered list gives
// the item's level; any other marker counts on from the item before.
bool rule_item_marker(Parser *p) {
  DocNode *item = p->top->node;
  pop_context(p);
  DocNode *list = item->parent;
  Token t = current_token(p);
  String text = text_of(p, t);
  u8 letter = text.size == 1 ? char_lower(text.data[0]) : 0;
  if ((list->flags & DocFlag::ListAlpha) && is_kind(t, Tok::Identifier) && letter >= 'a' && letter <= 'h') {
    item->level = (u8)(letter - 'a');
    p->index = MIN(p->index + 2, p->count);
  } else if ((list->flags & DocFlag::ListNumbered) && is_kind(t, Tok::Number)) {
    u64 value = parse_unsigned(text, 10);
    item->level = (u8)(value ? value - 1 : 0);
    p->index = MIN(p->index + 2, p->count);
  } else {
    item->level = (u8)(item->prev->level + 1);
    consume(p);
  }
  push_context(p, ContextInline, item);
  return true;
}

// ===========================================================================
// Tables
// ===========================================================================

// A header or body context on the group of the context below it.
static void push_table_context(Parser *p, u32 kind) {
  ParseContext *group = p->top;
  ParseContext *context = push_context(p, kind, group->node);
  context->column = group->column;
  context->column_source = group->column_source;
}

// "|---...|" opens a table: a column group at every other pipe, each nested
// in the one before; copies of the group contexts lie on top so that the
// group-closing walk can move between them.
bool rule_table_start(Parser *p) {
  Token t = current_token(p);
  if (!is_unescaped(t, Tok::Pipe) || !is_unescaped(next_token(p), Tok::TripleDash)) return false;
  pop_context(p);
  consume(p);
  u64 group_index = 0;
  u64 groups = 0;
  while (p->index < p->count && !is_kind(current_token(p), Tok::Newline)) {
    Token pipe = current_token(p);
    if (is_kind(pipe, Tok::Escaped) || !is_kind(pipe, Tok::Pipe)) {
      consume(p);
      continue;
    }
    DocNode *group = make_node(p, DocKind::Table, 0, pipe);
    if (p->top->node->kind == DocKind::Table) {
      p->top->node->flags |= DocFlag::TableNested;
      group->flags |= DocFlag::TableNested;
    }
    group->level = (u8)group_index++;
    node_append(p->top->node, group);
    u64 column = character_column(p, p->index);
    push_context(p, ContextColumn, group)->column = column;
    groups += 1;
    consume(p);
    while (p->index < p->count) {
      Token skipped = current_token(p);
      if (is_kind(skipped, Tok::Newline | Tok::Escaped) || is_unescaped(skipped, Tok::Pipe)) break;
      consume(p);
    }
    if (is_unescaped(current_token(p), Tok::Pipe)) consume(p);
  }
  // Each copy is the topmost context of its column; the group-closing walk
  // starts there instead of walking down the whole stack.
  for (ParseContext *walk = p->top; walk->kind == ContextColumn; walk = walk->prev) {
    if (groups >= 2) walk->node->flags |= DocFlag::TableMultiColumn;
    ParseContext *copy = push_context(p, ContextColumn, walk->node);
    copy->column = walk->column;
    copy->column_source = walk->column_source = copy;
  }
  push_table_context(p, ContextTableHeader);
  if (is_kind(current_token(p), Tok::Newline)) consume(p);
  return true;
}

// The last TableEntry of a header cell, or NIL.
static DocNode *last_entry(DocNode *column) {
  DocNode *last = column->last_child;
  return last->kind == DocKind::TableEntry ? last : NIL_NODE;
}

static DocNode *append_entry(Parser *p, DocNode *column, u8 level, Token t) {
  DocNode *entry = make_node(p, DocKind::TableEntry, 0, t);
  entry->level = level;
  node_append(column, entry);
  return entry;
}

// "|---" inside a table: a new row when the next line starts with a pipe,
// else the end of the table. The separator line itself is passed over.
bool rule_row_separator(Parser *p) {
  Token t = current_token(p);
  if (!is_unescaped(t, Tok::Pipe) || !is_unescaped(next_token(p), Tok::TripleDash)) return false;
  u64 line_end = next_newline_index(p, p->index);
  u64 v = MIN(line_end + 1, p->count);
  Token first = token_at(p, v);
  bool goes_on = is_unescaped(first, Tok::Pipe) ||
                 (is_kind(first, Tok::Space) && is_unescaped(token_at(p, v + 1), Tok::Pipe));
  if (!goes_on) {
    while (!at_document_context(p) && p->top->kind != ContextLineStart) pop_context(p);
    p->index = v;
    return true;
  }
  pop_context(p);
  DocNode *table = p->top->node;
  push_table_context(p, ContextTableBody);
  for (DocNode *group = table;;) {
    for (DocNode *cell = group->first_child; !node_is_nil(cell); cell = cell->next) {
      if (cell->kind != DocKind::TableHeaderColumn) continue;
      DocNode *last = last_entry(cell);
      append_entry(p, cell, node_is_nil(last) ? 0 : (u8)(last->level + 1), t);
    }
    if (group->last_child->kind != DocKind::Table) break;
    group = group->last_child;
  }
  p->index = v;
  return true;
}

// The pipe at the group's border column closes the group: the context moves
// to the group below its copy (or wraps around) and the row's cells count
// from 0 again. Any other pipe opens the next cell of the row.
static ParseContext *walk_to_column(ParseContext *x) {
  ParseContext *w = below(x);
  while (w && w->kind != ContextDocumentKind && w->column != x->column && w->node->kind != DocKind::Word) w = below(w);
  return w;
}

static void close_group(ParseContext *x) {
  ParseContext *w = x->column_source;
  if (!w || w->column != x->column) w = walk_to_column(x);
#ifdef ZET_CHECK_SHORTCUTS
  if (w != walk_to_column(x)) __builtin_trap();
#endif
  if (w && w->kind != ContextDocumentKind && w->column == x->column) {
    ParseContext *next = below(w);
    if (!next || next->column < x->column) next = below(x);
    x->node = next->node;
    x->column = next->column;
    x->column_source = next->column_source;
  }
  x->cell_index = 0;
  x->cell_at = NIL_NODE;
}

// The header cell of the current cell index, made when the row has more
// cells than the table so far; new cells go after the last header cell,
// before a nested group.
static DocNode *header_cell(Parser *p, ParseContext *x, Token t) {
  DocNode *group = x->node;
  DocNode *cell = node_is_nil(x->cell_at) ? group->first_child : x->cell_at->next;
  if (cell->kind != DocKind::TableHeaderColumn) cell = NIL_NODE;
  x->cell_index += 1;
  if (node_is_nil(cell)) {
    cell = make_node(p, DocKind::TableHeaderColumn, 0, t);
    cell->level = (u8)(x->cell_index - 1);
    node_insert_after(group, x->cell_at, cell);
  }
  x->cell_at = cell;
  return cell;
}

bool rule_cell_pipe(Parser *p) {
  ParseContext *x = p->top;
  Token t = current_token(p);
  if (!is_unescaped(t, Tok::Pipe)) return false;
  if (character_column(p, p->index) == x->column) {
    close_group(x);
    consume(p);
    return true;
  }
  DocNode *cell = header_cell(p, x, t);
  if (x->kind == ContextTableHeader) {
    push_context(p, ContextInline, cell);
  } else {
    // A column that first appears in a body row gets its entry here, so the
    // cell's words are kept.
    DocNode *entry = last_entry(cell);
    if (node_is_nil(entry)) {
      DocNode *beside = last_entry(cell->prev);
      entry = append_entry(p, cell, node_is_nil(beside) ? 0 : beside->level, t);
    }
    entry->offset = next_token(p).start;
    push_context(p, ContextInline, entry);
  }
  consume(p);
  return true;
}
