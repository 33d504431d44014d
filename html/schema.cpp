// The three schema tables, row for row, and the lookups over them. The
// tables are small, so every lookup is a linear scan in table order.
#include "html/schema.h"

#include "foundation/format.h"

// Columns: name, id, flags, allowed parents, required attributes. The ids
// follow the rows: tag_by_id indexes the table.
constexpr TagRow g_tag_schema[TAG_COUNT] = {
    {"details", TagIdDetails, TagContainer, {TagIdBody}, {}},
    {"summary", TagIdSummary, TagContainer, {TagIdDetails}, {}},
    {"meta", TagIdMeta, TagVoid, {TagIdHead}, {}},
    {"base", TagIdBase, TagVoid, {TagIdHead}, {}},
    {"link", TagIdLink, TagVoid, {TagIdHead, TagIdBody}, {}},
    {"style", TagIdStyle, TagRawText, {TagIdHead, TagIdBody}, {}},
    {"script", TagIdScript, TagRawText, {TagIdHead, TagIdBody}, {}},
    {"noscript", TagIdNoscript, TagContainer, {TagIdHead, TagIdBody}, {}},
    {"header", TagIdHeader, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdNav, TagIdHeader, TagIdFooter}, {}},
    {"nav", TagIdNav, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdHeader, TagIdFooter}, {}},
    {"main", TagIdMain, TagContainer, {TagIdBody}, {}},
    {"pre", TagIdPre, TagRawText, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav}, {}},
    {"code", TagIdCode, TagRawText, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdPre, TagIdP}, {}},
    {"q", TagIdQ, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdPre, TagIdP}, {}},
    {"section", TagIdSection, TagContainer, {TagIdBody, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdMain}, {}},
    {"article", TagIdArticle, TagContainer, {TagIdBody, TagIdSection, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav}, {}},
    {"aside", TagIdAside, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdFooter, TagIdHeader, TagIdNav}, {}},
    {"footer", TagIdFooter, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdNav}, {}},
    {"h1", TagIdH1, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav}, {}},
    {"h2", TagIdH2, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav}, {}},
    {"h3", TagIdH3, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav}, {}},
    {"h4", TagIdH4, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav}, {}},
    {"h5", TagIdH5, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav}, {}},
    {"h6", TagIdH6, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav}, {}},
    {"p", TagIdP, TagContainer | TagMayBeEmpty, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdDiv}, {}},
    {"strong", TagIdStrong, TagContainer | TagMayBeEmpty, {TagIdP}, {}},
    {"i", TagIdI, TagContainer | TagMayBeEmpty, {TagIdP}, {}},
    {"em", TagIdEm, TagContainer | TagMayBeEmpty, {TagIdP}, {}},
    {"u", TagIdU, TagContainer | TagMayBeEmpty, {TagIdP}, {}},
    {"hr", TagIdHr, TagVoid, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav}, {}},
    {"br", TagIdBr, TagVoid, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdP, TagIdDiv}, {}},
    {"blockquote", TagIdBlockquote, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav}, {}},
    {"ol", TagIdOl, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav}, {}},
    {"ul", TagIdUl, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav}, {}},
    {"li", TagIdLi, TagContainer, {TagIdUl, TagIdOl}, {}},
    {"dl", TagIdDl, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav}, {}},
    {"dt", TagIdDt, TagContainer, {TagIdDl}, {}},
    {"dd", TagIdDd, TagContainer, {TagIdDl}, {}},
    {"div", TagIdDiv, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdA}, {}},
    {"span", TagIdSpan, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdDiv}, {}},
    {"a", TagIdA, 0, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdP, TagIdDiv, TagIdSpan}, {}},
    {"img", TagIdImg, TagVoid, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdDiv, TagIdA}, {}},
    {"figure", TagIdFigure, TagContainer | TagMayBeEmpty, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav}, {}},
    {"figcaption", TagIdFigcaption, TagContainer | TagMayBeEmpty, {TagIdFigure}, {}},
    {"table", TagIdTable, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdDiv}, {}},
    {"thead", TagIdThead, TagContainer, {TagIdTable}, {}},
    {"tbody", TagIdTbody, TagContainer, {TagIdTable}, {}},
    {"tfoot", TagIdTfoot, TagContainer | TagMayBeEmpty, {TagIdTable}, {}},
    {"tr", TagIdTr, TagContainer | TagMayBeEmpty, {TagIdTable, TagIdThead, TagIdTbody, TagIdTfoot}, {}},
    {"th", TagIdTh, TagContainer | TagMayBeEmpty, {TagIdTr}, {}},
    {"td", TagIdTd, TagContainer | TagMayBeEmpty, {TagIdTr}, {}},
    {"form", TagIdForm, 0, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdDiv}, {}},
    {"input", TagIdInput, TagVoid, {TagIdForm}, {}},
    {"button", TagIdButton, 0, {TagIdForm, TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdDiv}, {}},
    {"select", TagIdSelect, 0, {TagIdForm}, {}},
    {"option", TagIdOption, 0, {TagIdSelect}, {}},
    {"textarea", TagIdTextarea, 0, {TagIdForm}, {}},
    {"fieldset", TagIdFieldset, TagContainer, {TagIdForm}, {}},
    {"legend", TagIdLegend, TagContainer, {TagIdFieldset}, {}},
    {"label", TagIdLabel, TagContainer, {TagIdForm, TagIdDiv, TagIdFieldset}, {}},
    {"iframe", TagIdIframe, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdDiv}, {}},
    {"canvas", TagIdCanvas, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdDiv}, {}},
    {"audio", TagIdAudio, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdDiv}, {}},
    {"video", TagIdVideo, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdDiv}, {}},
    {"path", TagIdPath, TagVoid, {TagIdSvg}, {}},
    {"g", TagIdG, TagContainer, {TagIdSvg}, {}},
    {"svg", TagIdSvg, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdDiv}, {}},
    {"time", TagIdTime, TagContainer, {TagIdBody}, {}},
    {"source", TagIdSource, TagVoid, {TagIdAudio, TagIdVideo, TagParentPicture}, {}},
    {"sup", TagIdSup, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdP}, {}},
    {"track", TagIdTrack, TagVoid, {TagIdAudio, TagIdVideo}, {}},
    {"template", TagIdTemplate, TagContainer, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdDiv}, {}},
    {"embed", TagIdEmbed, TagVoid, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdDiv}, {}},
    {"object", TagIdObject, TagContainer | TagMayBeEmpty, {TagIdBody, TagIdSection, TagIdArticle, TagIdAside, TagIdFooter, TagIdHeader, TagIdNav, TagIdDiv}, {}},
    {"title", TagIdTitle, TagContainer, {TagIdHead}, {}},
    {"!DOCTYPE", TagIdDoctype, TagVoid, {TagParentRoot}, {AttributeIdHtml}},
    {"html", TagIdHtml, TagContainer, {TagParentRoot}, {AttributeIdLang}},
    {"head", TagIdHead, TagContainer, {TagIdHtml}, {}},
    {"body", TagIdBody, TagContainer, {TagIdHtml}, {}},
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
    {79, "body", "display:inline-block;max-width:100%;width:100%;"},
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

// The lookups by id index the tables: each row's id is its place.
static constexpr bool ids_follow_rows(void) {
  for (u32 i = 0; i < TAG_COUNT; ++i) {
    if (g_tag_schema[i].id != i + 1) return false;
  }
  for (u32 i = 0; i < ATTRIBUTE_COUNT; ++i) {
    if (g_attribute_schema[i].id != i) return false;
  }
  return true;
}
static_assert(ids_follow_rows(), "a tag or attribute row out of its place");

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

String tag_parent_name(u32 parent) {
  if (parent == TagParentRoot) return S("root");
  if (parent == TagParentPicture) return S("picture");
  return tag_name(tag_by_id(parent));
}

String tag_parents_text(Arena *arena, const TagRow *row) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList names = {};
  for (u32 parent : row->parents) {
    if (parent) list_push_format(scratch.arena, &names, "%S;", tag_parent_name(parent));
  }
  String text = string_join(arena, &names, 0);
  scratch_end(scratch);
  return text;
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
