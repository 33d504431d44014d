// The fixed HTML vocabulary: which tags exist, where each may stand, which
// attributes it must carry and how its content is read; which attributes
// exist with their value types; and the default style of some tags. The
// element tree points its elements and attributes at these rows.
#pragma once

#include "foundation/strings.h"

// Tag flags.
enum TagFlags : u64 {
  TagRawText = 0x1,     // content is raw text up to the matching closing tag
  TagContainer = 0x2,   // set on most containers; read by nothing here
  TagMayBeEmpty = 0x4,  // content may be empty
  TagVoid = 0x8,        // no content, no closing tag
};

// Allowed parents that are no row of the tag table: the top level of a tag
// text, and "picture", which has no row (an element of that name is an
// unknown tag, so it is matched by its name).
enum TagParent : u32 {
  TagParentRoot = 1000,
  TagParentPicture = 1001,
};

#define TAG_PARENT_MAX 10
#define TAG_REQUIRED_MAX 2

// Attribute value types.
enum AttributeType : u32 {
  AttributeText = 1,
  AttributeBoolean = 2,
  AttributeNumber = 3,
  AttributeStyle = 4,
  AttributeLink = 5,
};

// Attribute flags.
enum AttributeFlags : u64 {
  AttributeSingleValued = 0x8,  // setting replaces; values are written space-separated
};

struct TagRow {
  StringLiteral name;
  u32 id;
  u64 flags;                       // TagFlags
  u32 parents[TAG_PARENT_MAX];     // tag ids or TagParent values; 0 ends a shorter list
  u32 required[TAG_REQUIRED_MAX];  // attribute ids; 0 ends a shorter list
};

struct AttributeRow {
  StringLiteral name;
  u32 id;
  u32 type;
  u64 flags;
  StringLiteral default_text;  // default of a required attribute, or a description
};

struct TagStyleRow {
  u32 tag_id;
  StringLiteral tag;
  StringLiteral style;
};

// Tag and attribute ids that other modules name.
enum TagId : u32 {
  TagIdDetails = 1, TagIdSummary = 2, TagIdMeta = 3, TagIdBase = 4, TagIdLink = 5, TagIdStyle = 6,
  TagIdScript = 7, TagIdNoscript = 8, TagIdHeader = 9, TagIdNav = 10, TagIdMain = 11, TagIdPre = 12,
  TagIdCode = 13, TagIdQ = 14, TagIdSection = 15, TagIdArticle = 16, TagIdAside = 17, TagIdFooter = 18,
  TagIdH1 = 19, TagIdH2 = 20, TagIdH3 = 21, TagIdH4 = 22, TagIdH5 = 23, TagIdH6 = 24, TagIdP = 25,
  TagIdStrong = 26, TagIdI = 27, TagIdEm = 28, TagIdU = 29, TagIdHr = 30, TagIdBr = 31, TagIdBlockquote = 32,
  TagIdOl = 33, TagIdUl = 34, TagIdLi = 35, TagIdDl = 36, TagIdDt = 37, TagIdDd = 38, TagIdDiv = 39,
  TagIdSpan = 40, TagIdA = 41, TagIdImg = 42, TagIdFigure = 43, TagIdFigcaption = 44, TagIdTable = 45,
  TagIdThead = 46, TagIdTbody = 47, TagIdTfoot = 48, TagIdTr = 49, TagIdTh = 50, TagIdTd = 51,
  TagIdForm = 52, TagIdInput = 53, TagIdButton = 54, TagIdSelect = 55, TagIdOption = 56, TagIdTextarea = 57,
  TagIdFieldset = 58, TagIdLegend = 59, TagIdLabel = 60, TagIdIframe = 61, TagIdCanvas = 62, TagIdAudio = 63,
  TagIdVideo = 64, TagIdPath = 65, TagIdG = 66, TagIdSvg = 67, TagIdTime = 68, TagIdSource = 69,
  TagIdSup = 70, TagIdTrack = 71, TagIdTemplate = 72, TagIdEmbed = 73, TagIdObject = 74, TagIdTitle = 75,
  TagIdDoctype = 76, TagIdHtml = 77, TagIdHead = 78, TagIdBody = 79,
};

enum AttributeId : u32 {
  AttributeIdAccept = 0, AttributeIdAcceptCharset = 1, AttributeIdAs = 2, AttributeIdAction = 3, AttributeIdAlt = 4,
  AttributeIdAsync = 5, AttributeIdAutoplay = 6, AttributeIdChecked = 7, AttributeIdCite = 8, AttributeIdClass = 9,
  AttributeIdColspan = 10, AttributeIdControls = 11, AttributeIdCoords = 12, AttributeIdContent = 13,
  AttributeIdCrossorigin = 14, AttributeIdCharset = 15, AttributeIdData = 16, AttributeIdDatetime = 17,
  AttributeIdD = 18, AttributeIdDefer = 19, AttributeIdDisabled = 20, AttributeIdFor = 21, AttributeIdIs = 22,
  AttributeIdFetchpriority = 23, AttributeIdFill = 24, AttributeIdForm = 25, AttributeIdFormaction = 26,
  AttributeIdHeaders = 27, AttributeIdHtml = 28, AttributeIdHeight = 29, AttributeIdHidden = 30,
  AttributeIdHref = 31, AttributeIdHreflang = 32, AttributeIdHttpEquiv = 33, AttributeIdId = 34,
  AttributeIdInputmode = 35, AttributeIdItemtype = 36, AttributeIdIsmap = 37, AttributeIdLabel = 38,
  AttributeIdLang = 39, AttributeIdList = 40, AttributeIdLink = 41, AttributeIdLoop = 42, AttributeIdLow = 43,
  AttributeIdMaxlength = 44, AttributeIdMinlength = 45, AttributeIdMedia = 46, AttributeIdMin = 47,
  AttributeIdMultiple = 48, AttributeIdMuted = 49, AttributeIdName = 50, AttributeIdNovalidate = 51,
  AttributeIdNonce = 52, AttributeIdOptimum = 53, AttributeIdPattern = 54, AttributeIdPlaceholder = 55,
  AttributeIdPoster = 56, AttributeIdProperty = 57, AttributeIdReadonly = 58, AttributeIdRel = 59,
  AttributeIdRequired = 60, AttributeIdRows = 61, AttributeIdRowspan = 62, AttributeIdSandbox = 63,
  AttributeIdScope = 64, AttributeIdSeamless = 65, AttributeIdSize = 66, AttributeIdSizes = 67, AttributeIdSrc = 68,
  AttributeIdSrcdoc = 69, AttributeIdSrclang = 70, AttributeIdDraggable = 71, AttributeIdStyle = 72,
  AttributeIdTabindex = 73, AttributeIdTarget = 74, AttributeIdTitle = 75, AttributeIdDataTitle = 76,
  AttributeIdType = 77, AttributeIdValue = 78, AttributeIdViewbox = 79, AttributeIdWidth = 80, AttributeIdWrap = 81,
  AttributeIdZIndex = 82, AttributeIdTodo = 83, AttributeIdDontFetch = 84,
};

#define TAG_COUNT 79
#define ATTRIBUTE_COUNT 85
#define TAG_STYLE_COUNT 30

extern const TagRow g_tag_schema[TAG_COUNT];
extern const AttributeRow g_attribute_schema[ATTRIBUTE_COUNT];
extern const TagStyleRow g_tag_styles[TAG_STYLE_COUNT];

// All-zero rows (empty name, id 0) for nodes that are no element or attribute.
extern const TagRow g_empty_tag_row;
extern const AttributeRow g_empty_attribute_row;

inline String tag_name(const TagRow *row) { return row ? string_from_literal(row->name) : String{}; }

// Case-insensitive; null when no row has the name.
const TagRow *tag_by_name(String name);
// Case-sensitive; the empty row when no row has the name.
const TagRow *tag_by_name_exact(String name);
const TagRow *tag_by_id(u32 id);
const AttributeRow *attribute_by_name(String name);
const AttributeRow *attribute_by_id(u32 id);
String attribute_name(u32 id);
String tag_default_style(u32 tag_id);
// The name of an allowed parent: its tag's, "root" or "picture".
String tag_parent_name(u32 parent);
// The allowed parents' names, each followed by ";".
String tag_parents_text(Arena *arena, const TagRow *row);
// Appends the CSS of every tag's default style, then the shared table rules.
void default_tag_css(Arena *arena, StringList *out);
