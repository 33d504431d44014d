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
    {"accept", AttributeIdAccept, AttributeText, 0, ""},
    {"accept-charset", AttributeIdAcceptCharset, AttributeText, 0, ""},
    {"as", AttributeIdAs, AttributeText, AttributeSingleValued, ""},
    {"action", AttributeIdAction, AttributeText, 0, ""},
    {"alt", AttributeIdAlt, AttributeText, 0, ""},
    {"async", AttributeIdAsync, AttributeBoolean, 0, ""},
    {"autoplay", AttributeIdAutoplay, AttributeBoolean, 0, ""},
    {"checked", AttributeIdChecked, AttributeBoolean, 0, ""},
    {"cite", AttributeIdCite, AttributeText, 0, ""},
    {"class", AttributeIdClass, AttributeText, AttributeSingleValued, ""},
    {"colspan", AttributeIdColspan, AttributeNumber, 0, ""},
    {"controls", AttributeIdControls, AttributeBoolean, 0, ""},
    {"coords", AttributeIdCoords, AttributeText, 0, ""},
    {"content", AttributeIdContent, AttributeText, 0, ""},
    {"crossorigin", AttributeIdCrossorigin, AttributeText, 0, ""},
    {"charset", AttributeIdCharset, AttributeText, 0, ""},
    {"data-* ", AttributeIdData, AttributeText, 0, ""},
    {"datetime", AttributeIdDatetime, AttributeText, 0, ""},
    {"d", AttributeIdD, AttributeText, 0, ""},
    {"defer", AttributeIdDefer, AttributeBoolean, 0, ""},
    {"disabled", AttributeIdDisabled, AttributeBoolean, 0, ""},
    {"for", AttributeIdFor, AttributeText, 0, ""},
    {"is", AttributeIdIs, AttributeText, 0, ""},
    {"fetchpriority", AttributeIdFetchpriority, AttributeText, 0, ""},
    {"fill", AttributeIdFill, AttributeText, 0, ""},
    {"form", AttributeIdForm, AttributeText, 0, ""},
    {"formaction", AttributeIdFormaction, AttributeText, 0, ""},
    {"headers", AttributeIdHeaders, AttributeText, 0, ""},
    {"html", AttributeIdHtml, AttributeBoolean, 0, ""},
    {"height", AttributeIdHeight, AttributeNumber, 0, ""},
    {"hidden", AttributeIdHidden, AttributeBoolean, 0, ""},
    {"href", AttributeIdHref, AttributeLink, AttributeSingleValued, ""},
    {"hreflang", AttributeIdHreflang, AttributeText, 0, ""},
    {"http-equiv", AttributeIdHttpEquiv, AttributeText, 0, ""},
    {"id", AttributeIdId, AttributeText, AttributeSingleValued, ""},
    {"inputmode", AttributeIdInputmode, AttributeText, 0, ""},
    {"itemtype", AttributeIdItemtype, AttributeText, 0, ""},
    {"ismap", AttributeIdIsmap, AttributeBoolean, 0, ""},
    {"label", AttributeIdLabel, AttributeText, 0, ""},
    {"lang", AttributeIdLang, AttributeText, AttributeSingleValued, "en"},
    {"list", AttributeIdList, AttributeText, 0, ""},
    {"link", AttributeIdLink, AttributeLink, 0, ""},
    {"loop", AttributeIdLoop, AttributeBoolean, 0, ""},
    {"low", AttributeIdLow, AttributeNumber, 0, ""},
    {"maxlength", AttributeIdMaxlength, AttributeNumber, 0, ""},
    {"minlength", AttributeIdMinlength, AttributeNumber, 0, ""},
    {"media", AttributeIdMedia, AttributeText, 0, ""},
    {"min", AttributeIdMin, AttributeNumber, 0, ""},
    {"multiple", AttributeIdMultiple, AttributeBoolean, 0, ""},
    {"muted", AttributeIdMuted, AttributeBoolean, 0, ""},
    {"name", AttributeIdName, AttributeText, 0, ""},
    {"novalidate", AttributeIdNovalidate, AttributeBoolean, 0, ""},
    {"nonce", AttributeIdNonce, AttributeText, 0, ""},
    {"optimum", AttributeIdOptimum, AttributeNumber, 0, ""},
    {"pattern", AttributeIdPattern, AttributeText, 0, ""},
    {"placeholder", AttributeIdPlaceholder, AttributeText, 0, ""},
    {"poster", AttributeIdPoster, AttributeText, 0, ""},
    {"property", AttributeIdProperty, AttributeText, 0, ""},
    {"readonly", AttributeIdReadonly, AttributeBoolean, 0, ""},
    {"rel", AttributeIdRel, AttributeText, AttributeSingleValued, ""},
    {"required", AttributeIdRequired, AttributeBoolean, 0, ""},
    {"rows", AttributeIdRows, AttributeNumber, 0, ""},
    {"rowspan", AttributeIdRowspan, AttributeNumber, 0, ""},
    {"sandbox", AttributeIdSandbox, AttributeText, 0, ""},
    {"scope", AttributeIdScope, AttributeText, 0, ""},
    {"seamless", AttributeIdSeamless, AttributeBoolean, 0, ""},
    {"size", AttributeIdSize, AttributeNumber, 0, ""},
    {"sizes", AttributeIdSizes, AttributeText, 0, ""},
    {"src", AttributeIdSrc, AttributeLink, 0, ""},
    {"srcdoc", AttributeIdSrcdoc, AttributeText, 0, ""},
    {"srclang", AttributeIdSrclang, AttributeText, 0, ""},
    {"draggable", AttributeIdDraggable, AttributeText, 0, ""},
    {"style", AttributeIdStyle, AttributeStyle, 0, ""},
    {"tabindex", AttributeIdTabindex, AttributeNumber, 0, ""},
    {"target", AttributeIdTarget, AttributeText, 0, ""},
    {"title", AttributeIdTitle, AttributeText, 0, ""},
    {"data-title", AttributeIdDataTitle, AttributeText, 0, ""},
    {"type", AttributeIdType, AttributeText, AttributeSingleValued, ""},
    {"value", AttributeIdValue, AttributeText, 0, ""},
    {"viewbox", AttributeIdViewbox, AttributeText, 0, ""},
    {"width", AttributeIdWidth, AttributeNumber, 0, ""},
    {"wrap", AttributeIdWrap, AttributeText, 0, ""},
    {"z-index", AttributeIdZIndex, AttributeNumber, AttributeSingleValued, ""},
    {"todo", AttributeIdTodo, AttributeBoolean, 0, "permit to print todos"},
    {"dontFetch", AttributeIdDontFetch, AttributeBoolean, 0, "permit to disable url checking when enabled"},
};

// Columns: tag id, tag, default style.
constexpr TagStyleRow g_tag_styles[TAG_STYLE_COUNT] = {
    {TagIdP, "p", "display:block;font-size:1em;line-height:1.7rem;margin-top:0.4rem;"},
    {TagIdBody, "body", "display:inline-block;max-width:100%;width:100%;"},
    {TagIdPre, "pre", "display:inline-block;background-color:#dbdada;border-radius:2px;width:fit-content;padding:1em 1.2em;white-space:pre;"},
    {TagIdA, "a", "display:inline;width:fit-content;cursor:pointer;color:#5c5b8f;line-height:1.4em;"},
    {TagIdH1, "h1", "display:block;font-size:1.7rem;font-weight:600;margin-top:1rem;margin-left:1rem;"},
    {TagIdH2, "h2", "display:block;font-size:1.1rem;font-weight:400;margin-top:1rem;margin-left:1rem;"},
    {TagIdH3, "h3", "display:block;font-size:1.1rem;font-weight:400;margin-top:1rem;margin-left:1.5rem;"},
    {TagIdH4, "h4", "display:block;font-size:1.1rem;font-weight:350;margin-top:1rem;margin-left:2rem;"},
    {TagIdH5, "h5", "display:block;font-size:1.1rem;font-weight:350;margin-top:1rem;margin-left:0.8rem;"},
    {TagIdStyle, "style", "display:none;"},
    {TagIdDiv, "div", "overflow-wrap:break-word;display:flex;flex-direction:column;"},
    {TagIdTable, "table", "width:100%;max-width:100%;box-shadow: 0 2px 4px rgba(0, 0, 0, 0.1);border-collapse:collapse;text-align:left;display:table;margin-top:0.5rem;margin-bottom:0.5rem;"},
    {TagIdThead, "thead", "display:table-header-group;background-color:#dbdada;"},
    {TagIdTr, "tr", "display:table-row;font-family:sans-serif;"},
    {TagIdTh, "th", "display:table-cell;padding: 0.5em 1.1em;text-align:center;"},
    {TagIdTd, "td", "display:table-cell;padding: 0.5em 1.1em;"},
    {TagIdTbody, "tbody", "display:table-row-group;"},
    {TagIdHr, "hr", "border-bottom: #cfc4c4 1px solid;margin-top:0.8em;"},
    {TagIdTitle, "title", "display:none;"},
    {TagIdBlockquote, "blockquote", ""},
    {TagIdHtml, "html", "font-size:16px;"},
    {TagIdEm, "em", "font-style:italic;"},
    {TagIdStrong, "strong", "font-weight:bold;"},
    {TagIdSpan, "span", "margin-top:0.5em;"},
    {TagIdCode, "code", ""},
    {TagIdButton, "button", "margin: 0 0.2em;padding:0.1em 0.3em;background-color:#dbdada; border:1px solid grey;display:inline-block;cursor:pointer;text-align:center;font-family:Arial, sans-serif;font-size:1em;width:fit-content;"},
    {TagIdInput, "input", "cursor:pointer;min-width:1em;min-height:1em;"},
    {TagIdLi, "li", "display:list-item;text-align:-webkit-match-parent;unicode-bidi:isolate;margin-top:0.5rem;line-height:1.7rem;"},
    {TagIdOl, "ol", "list-style-position:inside;display:block;list-style-type:decimal;margin-block-start:0.2rem;margin-block-end:0.2rem;padding-inline-start:0.5rem;"},
    {TagIdUl, "ul", "display:flex;flex-direction:column;"},
};

// The row tag_by_name_exact hands out when no name matches. It stands outside g_tag_schema, so a
// lookup by id or by scan never reaches it, and its address differs from that of every table row.
// Being constexpr it cannot be written to, so one object can serve each failed lookup.
constexpr TagRow g_empty_tag_row = {};
constexpr AttributeRow g_empty_attribute_row = {};

// The lookups by id index the tables: each row's id is its place.
static constexpr bool ids_follow_rows(void) {
  // Tag ids start at 1, one above the row's index: "details" in row 0 must carry id 1 and "meta"
  // in row 2 must carry id 3. That keeps 0 free to mean "no tag", which tag_parents_text relies on
  // when it skips the unfilled places of a parents list.
  for (u32 i = 0; i < TAG_COUNT; ++i) {
    // A table with fewer rows than TAG_COUNT is caught here as well: the rows left out are filled
    // with empty values, and their id does not equal their place plus one.
    if (g_tag_schema[i].id != i + 1) return false;
  }
  // Attribute ids start at 0 and equal the index with no shift: "accept" is 0, "accept-charset" is
  // 1. So 0 is a real attribute, unlike 0 for a tag, and the two loops must not be made alike.
  for (u32 i = 0; i < ATTRIBUTE_COUNT; ++i) {
    if (g_attribute_schema[i].id != i) return false;
  }
  return true;
}
// Checked while compiling, so a row inserted, removed or moved without the same change to its enum
// stops the build instead of making tag_by_id and attribute_by_id answer with a neighbouring row.
// Only ids are compared: names, flags and parents written in the wrong row pass unnoticed.
// g_tag_styles needs no such check, because it is searched by id and not indexed.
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

// Finds a tag however its letters are cased, so "DIV" gives the "div" row and "!doctype" gives the
// "!DOCTYPE" row. The pointer leads into the constant table: it stays valid for the whole run, and
// the caller must not free it. The row's name keeps the spelling of the table, not that of the
// caller.
const TagRow *tag_by_name(String name) {
  for (const TagRow &row : g_tag_schema) {
    if (string_match(string_from_literal(row.name), name, MatchCaseInsensitive)) return &row;
  }
  // An unknown name gives null here, while tag_by_name_exact gives an empty row for the same case;
  // a caller moved from one to the other has to change its test for a miss.
  return 0;
}

// The strict counterpart of tag_by_name: the name has to be spelled as in the table, so "div" is
// found while "DIV" and "!doctype" are not.
const TagRow *tag_by_name_exact(String name) {
  for (const TagRow &row : g_tag_schema) {
    if (string_equal(string_from_literal(row.name), name)) return &row;
  }
  // Never null, so a caller may read the fields of the result straight away. For the same reason a
  // null test does not reveal a miss; the caller has to look at what the row holds.
  return &g_empty_tag_row;
}

// Constant-time access, which works only because ids_follow_rows holds. It accepts the ids 1 to
// TAG_COUNT, both ends included, and gives null for the rest.
const TagRow *tag_by_id(u32 id) {
  // The test for 0 has to come before the subtraction below: id is unsigned, so 0 - 1 would wrap
  // around to the largest u32 and index far outside the table.
  if (id < 1 || id > TAG_COUNT) return 0;
  // Ids are one above the index: id 1 reads row 0, "details", and id TAG_COUNT reads the last row,
  // "body".
  return &g_tag_schema[id - 1];
}

// The attribute counterpart of tag_by_name, also blind to letter case: "HREF" finds "href", and
// "dontfetch" finds "dontFetch". The result is a pointer into the constant table, or null when no
// row has the name. Because the scan stops at the first match, two rows whose names differ only in
// case would leave the second one out of reach by name.
const AttributeRow *attribute_by_name(String name) {
  for (const AttributeRow &row : g_attribute_schema) {
    if (string_match(string_from_literal(row.name), name, MatchCaseInsensitive)) return &row;
  }
  return 0;
}

// Accepts the ids 0 to ATTRIBUTE_COUNT - 1. There is no lower bound to test, since id is unsigned
// and 0 is the valid id of "accept"; a negative number converted to u32 becomes very large and is
// turned away by the same comparison.
const AttributeRow *attribute_by_id(u32 id) {
  if (id >= ATTRIBUTE_COUNT) return 0;
  // No shift here, in contrast to tag_by_id: the id is the index itself.
  return &g_attribute_schema[id];
}

// The spelling of an attribute as the table has it, for example "dontFetch" with its capital
// letter.
String attribute_name(u32 id) {
  const AttributeRow *row = attribute_by_id(id);
  // attribute_by_id gives null for an id outside the table, so the row is tested before its name
  // is read; such an id yields an empty text. Callers that need to tell an unknown id from a known
  // one should use attribute_by_id.
  return row ? string_from_literal(row->name) : String{};
}

// The declarations of a tag's default style, without selector or braces; default_tag_css adds
// those. g_tag_styles covers only some of the tags and has an order of its own ("p" comes first
// there but far down in g_tag_schema), so the id is searched for and cannot serve as an index.
String tag_default_style(u32 tag_id) {
  for (const TagStyleRow &row : g_tag_styles) {
    // The first row with the id wins, so a second row for the same tag would have no effect.
    if (row.tag_id == tag_id) return string_from_literal(row.style);
  }
  // A tag without a style row gives the same empty text as one whose row holds an empty style,
  // such as "blockquote" or "code". Callers cannot tell the two cases apart, and default_tag_css
  // treats them alike.
  return String{};
}

// Turns an entry of a row's parents list into a readable name. An entry is either a tag id or one
// of two special values that have no row in g_tag_schema.
String tag_parent_name(u32 parent) {
  // Both special values are handled before tag_by_id is asked, because no row could supply their
  // names. The root value is the parent of "!DOCTYPE" and "html", and the picture value is one of
  // the parents of "source".
  if (parent == TagParentRoot) return S("root");
  if (parent == TagParentPicture) return S("picture");
  // For a value outside 1 to TAG_COUNT, tag_by_id gives null and tag_name receives that null.
  return tag_name(tag_by_id(parent));
}

// Lists the allowed parents of a tag in the order of its row, each followed by a semicolon, the
// last one too: the "li" row gives "ul;ol;" and the "source" row gives "audio;video;picture;". The
// row is read without a null test, so the result of tag_by_name or tag_by_id has to be checked
// before it is passed in.
String tag_parents_text(Arena *arena, const TagRow *row) {
  // The caller's arena may itself be a scratch arena. Asking for a different one keeps the joined
  // text out of the memory that scratch_end gives back.
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList names = {};
  for (u32 parent : row->parents) {
    // The parents list has a fixed length and the places a row does not fill are 0. Skipping them
    // works because no tag has the id 0; without the test each unused place would add a piece of
    // its own to the text.
    if (parent) list_push_format(scratch.arena, &names, "%S;", tag_parent_name(parent));
  }
  // The pieces live in the scratch arena while the joined text goes to the caller's arena, so this
  // has to happen before scratch_end. No separator is passed, since each piece already ends with
  // its semicolon.
  String text = string_join(arena, &names, 0);
  scratch_end(scratch);
  return text;
}

// Appends the default style sheet to a list the caller owns; pieces already in the list stay in
// front. Rules come out in the order of g_tag_schema, not of g_tag_styles, so the first one
// written is "style{display:none;}", followed by the one for "pre". Moving a row in the tag table
// therefore also moves its rule in the sheet, which matters in CSS when rules of equal specificity
// set the same property.
void default_tag_css(Arena *arena, StringList *out) {
  for (const TagRow &row : g_tag_schema) {
    String style = tag_default_style(row.id);
    // Leaves out tags with nothing to say, which would otherwise give empty rules such as
    // "code{}". It also keeps "!DOCTYPE" out of the sheet: that name has no style row, and it
    // would not be a valid CSS selector.
    if (style.size == 0) continue;
    // One rule takes three pieces: the name with its opening brace, the style, and the closing
    // brace. For "em" they join to "em{font-style:italic;}". The name can serve directly as a type
    // selector because it is the tag's own name.
    list_push_format(arena, out, "%S{", string_from_literal(row.name));
    // Pushed as plain text and not as a format, so the percent signs in styles such as
    // "max-width:100%;" are never read as format directives.
    list_push(arena, out, style);
    list_push(arena, out, S("}"));
  }
  // These rules stand after the tag defaults so that they win where specificity is equal: "thead"
  // and "tbody" appear both as a default and here. At present the two sets name different
  // properties for them (display and background against borders), so they add up instead of
  // overriding each other.
  for (StringLiteral rule : g_table_rules) list_push(arena, out, string_from_literal(rule));
}
