// Lists and tables: the rules whose shape is decided by character positions
// (list nesting by marker indentation, table columns by pipe columns).
#pragma once

#include "zet/machine.h"

// Inline context on an item of an inline list, unescaped ".": the list ends.
bool rule_inline_list_end(Parser *p);
// Inline context, a number followed by ".": an inline list starts or goes on.
bool rule_inline_list_start(Parser *p);
// List context: the marker continues, nests or ends a list.
void rule_list(Parser *p);
// Item context: the marker gives the item its level.
bool rule_item_marker(Parser *p);
// Table-start context: "|---" opens a table and its column groups.
bool rule_table_start(Parser *p);
// Table-header or table-body context: "|---" separates rows.
bool rule_row_separator(Parser *p);
// Table-header or table-body context: a pipe opens a cell or closes a group.
bool rule_cell_pipe(Parser *p);
