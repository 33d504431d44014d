// The three schema tables, row for row, and the lookups over them. The
// tables are small, so every lookup is a linear scan in table order.
#include "html/schema.h"

#include "foundation/format.h"

// Columns: name, id, flags, allowed parents, required attributes.
constexpr TagRow g_tag_schema[TAG_COUNT] = {
    {"details", 1, 0x2, "body;", ""},
    {"summary", 2, 0x2, "details;", ""},
    {"meta", 3, 0x8, "head;", ""},
    {"base", 4, 0x8, "head;", ""},
    {"link", 5, 0x8, "head;body;", ""},
    {"style", 6, 0x1, "head;body;", ""},
    {"script", 7, 0x1, "head;body;", ""},
    {"noscript", 8, 0x2, "head;body;", ""},
    {"header", 9, 0x2, "body;section;article;aside;nav;header;footer;", ""},
    {"nav", 10, 0x2, "body;section;article;aside;header;footer;", ""},
    {"main", 11, 0x2, "body;", ""},
    {"pre", 12, 0x1, "body;section;article;aside;footer;header;nav;", ""},
    {"code", 13, 0x1, "body;section;article;aside;footer;header;nav;pre;p;", ""},
    {"q", 14, 0x2, "body;section;article;aside;footer;header;nav;pre;p;", ""},
    {"section", 15, 0x2, "body;article;aside;footer;header;nav;main;", ""},
    {"article", 16, 0x2, "body;section;aside;footer;header;nav;", ""},
    {"aside", 17, 0x2, "body;section;article;footer;header;nav;", ""},
    {"footer", 18, 0x2, "body;section;article;aside;nav", ""},
    {"h1", 19, 0x2, "body;section;article;aside;footer;header;nav;", ""},
    {"h2", 20, 0x2, "body;section;article;aside;footer;header;nav;", ""},
    {"h3", 21, 0x2, "body;section;article;aside;footer;header;nav;", ""},
    {"h4", 22, 0x2, "body;section;article;aside;footer;header;nav;", ""},
    {"h5", 23, 0x2, "body;section;article;aside;footer;header;nav;", ""},
    {"h6", 24, 0x2, "body;section;article;aside;footer;header;nav;", ""},
    {"p", 25, 0x6, "body;section;article;aside;footer;header;nav;div;", ""},
    {"strong", 26, 0x6, "p;", ""},
    {"i", 27, 0x6, "p;", ""},
    {"em", 28, 0x6, "p;", ""},
    {"u", 29, 0x6, "p;", ""},
    {"hr", 30, 0x8, "body;section;article;aside;footer;header;nav;", ""},
    {"br", 31, 0x8, "body;section;article;aside;footer;header;nav;p;div;", ""},
    {"blockquote", 32, 0x2, "body;section;article;aside;footer;header;nav;", ""},
    {"ol", 33, 0x2, "body;section;article;aside;footer;header;nav;", ""},
    {"ul", 34, 0x2, "body;section;article;aside;footer;header;nav;", ""},
    {"li", 35, 0x2, "ul;ol;", ""},
    {"dl", 36, 0x2, "body;section;article;aside;footer;header;nav;", ""},
    {"dt", 37, 0x2, "dl;", ""},
    {"dd", 38, 0x2, "dl;", ""},
    {"div", 39, 0x2, "body;section;article;aside;footer;header;nav;a;", ""},
    {"span", 40, 0x2, "body;section;article;aside;footer;header;nav;div;", ""},
    {"a", 41, 0x0, "body;section;article;aside;footer;header;nav;p;div;span;", ""},
    {"img", 42, 0x8, "body;section;article;aside;footer;header;nav;div;a;", ""},
    {"figure", 43, 0x6, "body;section;article;aside;footer;header;nav;", ""},
    {"figcaption", 44, 0x6, "figure;", ""},
    {"table", 45, 0x2, "body;section;article;aside;footer;header;nav;div;", ""},
    {"thead", 46, 0x2, "table;", ""},
    {"tbody", 47, 0x2, "table;", ""},
    {"tfoot", 48, 0x6, "table;", ""},
    {"tr", 49, 0x6, "table;thead;tbody;tfoot;", ""},
    {"th", 50, 0x6, "tr;", ""},
    {"td", 51, 0x6, "tr;", ""},
    {"form", 52, 0x0, "body;section;article;aside;footer;header;nav;div;", ""},
    {"input", 53, 0x8, "form;", ""},
    {"button", 54, 0x0, "form;body;section;article;aside;footer;header;nav;div;", ""},
    {"select", 55, 0x0, "form;", ""},
    {"option", 56, 0x0, "select;", ""},
    {"textarea", 57, 0x0, "form;", ""},
    {"fieldset", 58, 0x2, "form;", ""},
    {"legend", 59, 0x2, "fieldset;", ""},
    {"label", 60, 0x2, "form;div;fieldset;", ""},
    {"iframe", 61, 0x2, "body;section;article;aside;footer;header;nav;div;", ""},
    {"canvas", 62, 0x2, "body;section;article;aside;footer;header;nav;div;", ""},
    {"audio", 63, 0x2, "body;section;article;aside;footer;header;nav;div;", ""},
    {"video", 64, 0x2, "body;section;article;aside;footer;header;nav;div;", ""},
    {"path", 65, 0x8, "svg;", ""},
    {"g", 66, 0x2, "svg;", ""},
    {"svg", 67, 0x2, "body;section;article;aside;footer;header;nav;div;", ""},
    {"time", 68, 0x2, "body;", ""},
    {"source", 69, 0x8, "audio;video;picture;", ""},
    {"sup", 70, 0x2, "body;section;article;aside;footer;header;nav;p;", ""},
    {"track", 71, 0x8, "audio;video;", ""},
    {"template", 72, 0x2, "body;section;article;aside;footer;header;nav;div;", ""},
    {"embed", 73, 0x8, "body;section;article;aside;footer;header;nav;div;", ""},
    {"object", 74, 0x6, "body;section;article;aside;footer;header;nav;div;", ""},
    {"title", 75, 0x2, "head;", ""},
    {"!DOCTYPE", 76, 0x8, "root;", "html;"},
    {"html", 77, 0x2, "root;", "lang;"},
    {"head", 78, 0x2, "html;", ""},
    {"body", 79, 0x2, "html;", ""},
};

// Columns: name, id, type, flags, default or description.
constexpr AttributeRow g_attribute_schema[ATTRIBUTE_COUNT] = {
    {"accept", 0, AttributeText, 0x1, ""},
    {"accept-charset", 1, AttributeText, 0x1, ""},
    {"as", 2, AttributeText, 0x9, ""},
    {"action", 3, AttributeText, 0x0, ""},
    {"alt", 4, AttributeText, 0x1, ""},
    {"async", 5, AttributeBoolean, 0x3, ""},
    {"autoplay", 6, AttributeBoolean, 0x3, ""},
    {"checked", 7, AttributeBoolean, 0x3, ""},
    {"cite", 8, AttributeText, 0x0, ""},
    {"class", 9, AttributeText, 0x9, ""},
    {"colspan", 10, AttributeNumber, 0x4, ""},
    {"controls", 11, AttributeBoolean, 0x3, ""},
    {"coords", 12, AttributeText, 0x1, ""},
    {"content", 13, AttributeText, 0x1, ""},
    {"crossorigin", 14, AttributeText, 0x1, ""},
    {"charset", 15, AttributeText, 0x1, ""},
    {"data-* ", 16, AttributeText, 0x1, ""},
    {"datetime", 17, AttributeText, 0x1, ""},
    {"d", 18, AttributeText, 0x1, ""},
    {"defer", 19, AttributeBoolean, 0x3, ""},
    {"disabled", 20, AttributeBoolean, 0x3, ""},
    {"for", 21, AttributeText, 0x1, ""},
    {"is", 22, AttributeText, 0x1, ""},
    {"fetchpriority", 23, AttributeText, 0x1, ""},
    {"fill", 24, AttributeText, 0x1, ""},
    {"form", 25, AttributeText, 0x1, ""},
    {"formaction", 26, AttributeText, 0x0, ""},
    {"headers", 27, AttributeText, 0x1, ""},
    {"html", 28, AttributeBoolean, 0x0, ""},
    {"height", 29, AttributeNumber, 0x4, ""},
    {"hidden", 30, AttributeBoolean, 0x3, ""},
    {"href", 31, AttributeLink, 0x9, ""},
    {"hreflang", 32, AttributeText, 0x1, ""},
    {"http-equiv", 33, AttributeText, 0x1, ""},
    {"id", 34, AttributeText, 0x9, ""},
    {"inputmode", 35, AttributeText, 0x7, ""},
    {"itemtype", 36, AttributeText, 0x0, ""},
    {"ismap", 37, AttributeBoolean, 0x3, ""},
    {"label", 38, AttributeText, 0x1, ""},
    {"lang", 39, AttributeText, 0x9, "en"},
    {"list", 40, AttributeText, 0x1, ""},
    {"link", 41, AttributeLink, 0x1, ""},
    {"loop", 42, AttributeBoolean, 0x3, ""},
    {"low", 43, AttributeNumber, 0x4, ""},
    {"maxlength", 44, AttributeNumber, 0x4, ""},
    {"minlength", 45, AttributeNumber, 0x4, ""},
    {"media", 46, AttributeText, 0x1, ""},
    {"min", 47, AttributeNumber, 0x4, ""},
    {"multiple", 48, AttributeBoolean, 0x3, ""},
    {"muted", 49, AttributeBoolean, 0x3, ""},
    {"name", 50, AttributeText, 0x1, ""},
    {"novalidate", 51, AttributeBoolean, 0x3, ""},
    {"nonce", 52, AttributeText, 0x1, ""},
    {"optimum", 53, AttributeNumber, 0x4, ""},
    {"pattern", 54, AttributeText, 0x1, ""},
    {"placeholder", 55, AttributeText, 0x1, ""},
    {"poster", 56, AttributeText, 0x1, ""},
    {"property", 57, AttributeText, 0x1, ""},
    {"readonly", 58, AttributeBoolean, 0x3, ""},
    {"rel", 59, AttributeText, 0x9, ""},
    {"required", 60, AttributeBoolean, 0x3, ""},
    {"rows", 61, AttributeNumber, 0x4, ""},
    {"rowspan", 62, AttributeNumber, 0x4, ""},
    {"sandbox", 63, AttributeText, 0x1, ""},
    {"scope", 64, AttributeText, 0x1, ""},
    {"seamless", 65, AttributeBoolean, 0x3, ""},
    {"size", 66, AttributeNumber, 0x4, ""},
    {"sizes", 67, AttributeText, 0x1, ""},
    {"src", 68, AttributeLink, 0x0, ""},
    {"srcdoc", 69, AttributeText, 0x1, ""},
    {"srclang", 70, AttributeText, 0x1, ""},
    {"draggable", 71, AttributeText, 0x1, ""},
    {"style", 72, AttributeStyle, 0x1, ""},
    {"tabindex", 73, AttributeNumber, 0x4, ""},
    {"target", 74, AttributeText, 0x1, ""},
    {"title", 75, AttributeText, 0x1, ""},
    {"data-title", 76, AttributeText, 0x1, ""},
    {"type", 77, AttributeText, 0x9, ""},
    {"value", 78, AttributeText, 0x1, ""},
    {"viewbox", 79, AttributeText, 0x1, ""},
    {"width", 80, AttributeNumber, 0x4, ""},
    {"wrap", 81, AttributeText, 0x1, ""},
    {"z-index", 82, AttributeNumber, 0xc, ""},
    {"todo", 83, AttributeBoolean, 0x2, "permit to print todos"},
    {"dontFetch", 84, AttributeBoolean, 0x2, "permit to disable url checking when enabled"},
};

// Columns: tag id, tag, default style.
constexpr TagStyleRow g_tag_styles[TAG_STYLE_COUNT] = {
    {25, "p", "display:block;font-size:1em;line-height:1.7rem;margin-top:0.4rem;"},
    {79, "body", "display:inline-block;max-width:100vw;width:100vw;"},
    {12, "pre", "display:inline-block;background-color:#dbdada;border-radius:2px;width:fit-content;padding:1em 1.2em;white-space:pre;"},
    {41, "a", "display:inline;width:fit-content;cursor:pointer;color:#5c5b8f;line-height:1.4em;"},
    {19, "h1", "display:block;font-size:1.7rem;font-weight:600;margin-top:1rem;margin-left:1rem;"},
    {20, "h2", "display:block;font-size:1.1rem;font-weight:400;margin-top:1rem;margin-left:1rem;"},
    {21, "h3", "display:block;font-size:1.1rem;font-weight:400;margin-top:1rem;margin-left:1.5rem;"},
    {22, "h4", "display:block;font-size:1.1rem;font-weight:350;margin-top:1rem;margin-left:2rem;"},
    {23, "h5", "display:block;font-size:1.1rem;font-weight:350;margin-top:1rem;margin-left:0.8rem;"},
    {6, "style", "display:none;"},
    {39, "div", "overflow-wrap:break-word;display:flex;flex-direction:column;"},
    {45, "table", "width:100%;max-width:100%;box-shadow: 0 2px 4px rgba(0, 0, 0, 0.1);border-collapse:collapse;text-align:left;display:table;margin-top:0.5rem;margin-bottom:0.5rem;"},
    {46, "thead", "display:table-header-group;background-color:#dbdada;"},
    {49, "tr", "display:table-row;font-family:sans-serif;"},
    {50, "th", "display:table-cell;padding: 0.5em 1.1em;text-align:center;"},
    {51, "td", "display:table-cell;padding: 0.5em 1.1em;"},
    {47, "tbody", "display:table-row-group;"},
    {30, "hr", "border-bottom: #cfc4c4 1px solid;margin-top:0.8em;"},
    {75, "title", "display:none;"},
    {32, "blockquote", ""},
    {77, "html", "font-size:16px;"},
    {28, "em", "font-style:italic;"},
    {26, "strong", "font-weight:bold;"},
    {40, "span", "margin-top:0.5em;"},
    {13, "code", ""},
    {54, "button", "margin: 0 0.2em;padding:0.1em 0.3em;background-color:#dbdada; border:1px solid grey;display:inline-block;cursor:pointer;text-align:center;font-family:Arial, sans-serif;font-size:1em;width:fit-content;"},
    {53, "input", "cursor:pointer;min-width:1em;min-height:1em;"},
    {35, "li", "display:list-item;text-align:-webkit-match-parent;unicode-bidi:isolate;margin-top:0.5rem;line-height:1.7rem;"},
    {33, "ol", "list-style-position:inside;display:block;list-style-type:decimal;margin-block-start:0.2rem;margin-block-end:0.2rem;padding-inline-start:0.5rem;"},
    {34, "ul", "display:flex;flex-direction:column;"},
};

constexpr TagRow g_empty_tag_row = {};
constexpr AttributeRow g_empty_attribute_row = {};

static_assert(ARRAY_COUNT(g_tag_schema) == TAG_COUNT);
static_assert(ARRAY_COUNT(g_attribute_schema) == ATTRIBUTE_COUNT);
static_assert(ARRAY_COUNT(g_tag_styles) == TAG_STYLE_COUNT);

// Rules appended after the tag defaults, in this order.
static constexpr StringLiteral g_table_rules[] = {
    "tbody tr:nth-child(even){background-color:#f5f5f594;}",
    "td:not(:first-child),th:not(:first-child){border-left:#c3bfbf 1px solid;}",
    "tr:not(:last-child){border-bottom:#c3bfbf 1px solid;}",
    "thead{border:#6d6d6d 1px solid;}",
    "tbody{border-left:#6d6d6d 1px solid;border-right:#6d6d6d 1px solid;border-bottom:#6d6d6d 1px solid;}",
    "::selection {background-color:#c3baa4;color:black;}",
};

const TagRow *tag_by_name(String name) {
  for (const TagRow &row : g_tag_schema) {
    if (string_match(string_from_literal(row.name), name, MatchCaseInsensitive)) return &row;
  }
  return 0;
}

const TagRow *tag_by_name_exact(String name) {
  for (const TagRow &row : g_tag_schema) {
    if (string_equal(string_from_literal(row.name), name)) return &row;
  }
  return &g_empty_tag_row;
}

const TagRow *tag_by_id(u32 id) {
  if (id < 1 || id > TAG_COUNT) return 0;
  return &g_tag_schema[id - 1];
}

const AttributeRow *attribute_by_name(String name) {
  for (const AttributeRow &row : g_attribute_schema) {
    if (string_match(string_from_literal(row.name), name, MatchCaseInsensitive)) return &row;
  }
  return 0;
}

const AttributeRow *attribute_by_id(u32 id) {
  if (id >= ATTRIBUTE_COUNT) return 0;
  return &g_attribute_schema[id];
}

String attribute_name(u32 id) {
  const AttributeRow *row = attribute_by_id(id);
  return row ? string_from_literal(row->name) : String{};
}

String tag_default_style(u32 tag_id) {
  for (const TagStyleRow &row : g_tag_styles) {
    if (row.tag_id == tag_id) return string_from_literal(row.style);
  }
  return String{};
}

StringList tag_parents(Arena *arena, u32 tag_id) {
  const TagRow *row = tag_by_id(tag_id);
  if (!row) return StringList{};
  return string_split_by(arena, string_from_literal(row->parents), S(";"), 0);
}

u32 tag_first_parent(Arena *arena, u32 tag_id) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  u32 parent_id = 0;
  StringList parents = tag_parents(scratch.arena, tag_id);
  for (StringNode *node = parents.first; node && !parent_id; node = node->next) {
    parent_id = tag_by_name_exact(node->string)->id;
  }
  scratch_end(scratch);
  return parent_id;
}

void default_tag_css(Arena *arena, StringList *out) {
  for (const TagRow &row : g_tag_schema) {
    String style = tag_default_style(row.id);
    if (style.size == 0) continue;
    list_push_format(arena, out, "%S{", string_from_literal(row.name));
    list_push(arena, out, style);
    list_push(arena, out, S("}"));
  }
  for (StringLiteral rule : g_table_rules) list_push(arena, out, string_from_literal(rule));
}
