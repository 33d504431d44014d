// The code highlighter on KSyntaxHighlighting (see zet_highlight.h). This
// file is the library's only source and the only code of the project that
// uses Qt; it includes nothing of the project's layers.
#include "highlight/zet_highlight.h"

#include <KSyntaxHighlighting/AbstractHighlighter>
#include <KSyntaxHighlighting/Definition>
#include <KSyntaxHighlighting/Format>
#include <KSyntaxHighlighting/Repository>
#include <KSyntaxHighlighting/State>
#include <KSyntaxHighlighting/Theme>

#include <QString>
#include <QtGlobal>
#include <QStringView>
#include <QVector>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ksh = KSyntaxHighlighting;

namespace {

// ---- Tables ----

// The kind of token each of the engine's text styles marks.
struct StyleRow {
  ksh::Theme::TextStyle style;
  ZetCodeKind kind;
};

constexpr StyleRow k_style_kinds[] = {
    {ksh::Theme::Normal, ZetCodeNormal},
    {ksh::Theme::Keyword, ZetCodeKeyword},
    {ksh::Theme::ControlFlow, ZetCodeKeyword},
    {ksh::Theme::DataType, ZetCodeType},
    {ksh::Theme::BuiltIn, ZetCodeBuiltin},
    {ksh::Theme::Function, ZetCodeFunction},
    {ksh::Theme::Variable, ZetCodeVariable},
    {ksh::Theme::Constant, ZetCodeConstant},
    {ksh::Theme::DecVal, ZetCodeNumber},
    {ksh::Theme::BaseN, ZetCodeNumber},
    {ksh::Theme::Float, ZetCodeNumber},
    {ksh::Theme::String, ZetCodeString},
    {ksh::Theme::VerbatimString, ZetCodeString},
    {ksh::Theme::Char, ZetCodeString},
    {ksh::Theme::SpecialChar, ZetCodeEscape},
    {ksh::Theme::SpecialString, ZetCodeEscape},
    {ksh::Theme::Comment, ZetCodeComment},
    {ksh::Theme::Documentation, ZetCodeComment},
    {ksh::Theme::CommentVar, ZetCodeComment},
    {ksh::Theme::RegionMarker, ZetCodeComment},
    {ksh::Theme::Alert, ZetCodeAlert},
    {ksh::Theme::Warning, ZetCodeAlert},
    {ksh::Theme::Operator, ZetCodeOperator},
    {ksh::Theme::Preprocessor, ZetCodeDirective},
    {ksh::Theme::Import, ZetCodeDirective},
    {ksh::Theme::Attribute, ZetCodeAttribute},
    {ksh::Theme::Annotation, ZetCodeAttribute},
    {ksh::Theme::Extension, ZetCodeAttribute},
    {ksh::Theme::Others, ZetCodeOther},
    {ksh::Theme::Information, ZetCodeOther},
    {ksh::Theme::Error, ZetCodeError},
};

uint32_t kind_of_style(ksh::Theme::TextStyle style) {
  for (const StyleRow &row : k_style_kinds) {
    if (row.style == style) return row.kind;
  }
  return ZetCodeNormal;
}

// Names written after fences that neither a definition's name nor its
// extensions give (or give another definition); an empty definition name
// means the code stays plain.
struct AliasRow {
  const char *name;
  const char *definition;
};

constexpr AliasRow k_aliases[] = {
    {"c++", "C++"},       {"cpp", "C++"},         {"cxx", "C++"},         {"js", "JavaScript"},
    {"py", "Python"},     {"python3", "Python"},  {"shell", "Bash"},      {"sh", "Bash"},
    {"console", "Bash"},  {"ts", "TypeScript"},   {"rs", "Rust"},         {"golang", "Go"},
    {"yml", "YAML"},      {"md", "Markdown"},     {"cs", "C#"},           {"csharp", "C#"},
    {"objc", "Objective-C"}, {"kt", "Kotlin"},    {"rb", "Ruby"},         {"hs", "Haskell"},
    {"tex", "LaTeX"},     {"patch", "Diff"},      {"make", "Makefile"},   {"docker", "Dockerfile"},
    {"ps1", "PowerShell"}, {"text", ""},          {"txt", ""},            {"plain", ""},
    {"plaintext", ""},
};

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char &c : lower) {
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  }
  return lower;
}

// A name written after a fence: one word, starting with a letter (which
// leaves out definitions named with blanks and extensions such as "1").
bool is_fence_name(const std::string &name) {
  return !name.empty() && name[0] >= 'a' && name[0] <= 'z' && name.find_first_of(" \t") == std::string::npos;
}

// The extension of a simple pattern ("*.py"), empty for any other pattern.
std::string simple_extension(const QString &pattern) {
  if (!pattern.startsWith(QStringLiteral("*.")) || pattern.size() < 3) return std::string();
  std::string extension = pattern.mid(2).toStdString();
  for (char c : extension) {
    bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                c == '-' || c == '_';
    if (!word) return std::string();
  }
  return lower_ascii(extension);
}

// ---- UTF-8 to UTF-16, with the byte offset of every unit ----

struct Utf16Text {
  std::vector<char16_t> units;
  std::vector<uint32_t> offsets;  // the byte where each unit's character starts; one more for the end
};

// The size of the UTF-8 sequence at bytes[at] and its code point; 0 when
// the bytes there are no complete, shortest, valid sequence.
uint32_t utf8_sequence(const uint8_t *bytes, size_t size, size_t at, uint32_t *code) {
  uint8_t first = bytes[at];
  if (first < 0x80) {
    *code = first;
    return 1;
  }
  uint32_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
  if (length == 0 || first > 0xF4 || at + length > size) return 0;
  uint32_t value = first & (0x7F >> length);
  for (uint32_t i = 1; i < length; ++i) {
    uint8_t next = bytes[at + i];
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  bool shortest = (length == 3 && value >= 0x800) || (length == 4 && value >= 0x10000) || length == 2;
  bool scalar = value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
  if (!shortest || !scalar) return 0;
  *code = value;
  return length;
}

void utf16_from_utf8(Utf16Text *text, const char *code, size_t size) {
  const uint8_t *bytes = (const uint8_t *)code;
  text->units.clear();
  text->offsets.clear();
  for (size_t at = 0; at < size;) {
    uint32_t value = 0xFFFD;
    uint32_t length = utf8_sequence(bytes, size, at, &value);
    if (length == 0) length = 1;
    if (value >= 0x10000) {
      text->units.push_back((char16_t)(0xD800 + ((value - 0x10000) >> 10)));
      text->units.push_back((char16_t)(0xDC00 + ((value - 0x10000) & 0x3FF)));
      text->offsets.push_back((uint32_t)at);
      text->offsets.push_back((uint32_t)at);
    } else {
      text->units.push_back((char16_t)value);
      text->offsets.push_back((uint32_t)at);
    }
    at += length;
  }
  text->offsets.push_back((uint32_t)size);
}

// ---- Tokens ----

// Collects the engine's formats of one piece of code as tokens over its
// bytes: gaps become normal tokens, neighbours of one kind join, and a
// token of blanks alone is normal text.
class TokenCollector : public ksh::AbstractHighlighter {
 public:
  const char *code = nullptr;
  const uint32_t *offsets = nullptr;  // of the whole code's units
  size_t line_start = 0;              // the unit where the current line starts
  ZetCodeToken *out = nullptr;
  size_t capacity = 0;
  size_t count = 0;
  ZetCodeToken last = {};  // the token being grown, not yet counted
  uint32_t end = 0;        // the byte up to which tokens cover the code

  void begin(const char *code_bytes, const uint32_t *unit_offsets, ZetCodeToken *tokens, size_t room) {
    code = code_bytes;
    offsets = unit_offsets;
    out = tokens;
    capacity = room;
    count = 0;
    last = ZetCodeToken{0, 0, ZetCodeNormal};
    end = 0;
  }

  ksh::State line(QStringView text, size_t start, const ksh::State &state) {
    line_start = start;
    return highlightLine(text, state);
  }

  void add(uint32_t from, uint32_t to, uint32_t kind) {
    if (from < end) from = end;
    if (to <= from) return;
    if (from > end) add(end, from, ZetCodeNormal);
    if (kind != ZetCodeNormal && only_blanks(from, to)) kind = ZetCodeNormal;
    if (last.size && last.kind == kind) {
      last.size += to - from;
    } else {
      flush();
      last = ZetCodeToken{from, to - from, kind};
    }
    end = to;
  }

  size_t finish(uint32_t size) {
    add(end, size, ZetCodeNormal);
    flush();
    return count;
  }

 protected:
  void applyFormat(int offset, int length, const ksh::Format &format) override {
    if (length <= 0) return;
    uint32_t from = offsets[line_start + (size_t)offset];
    uint32_t to = offsets[line_start + (size_t)offset + (size_t)length];
    add(from, to, kind_of_style(format.textStyle()));
  }

 private:
  bool only_blanks(uint32_t from, uint32_t to) const {
    for (uint32_t i = from; i < to; ++i) {
      if (code[i] != ' ' && code[i] != '\t') return false;
    }
    return true;
  }

  void flush() {
    if (last.size == 0) return;
    if (count < capacity) out[count] = last;
    count += 1;
    last.size = 0;
  }
};

struct NamedLanguage {
  std::string name;
  int32_t language;
};

}  // namespace

struct ZetHighlighter {
  ksh::Repository repository;
  std::vector<ksh::Definition> languages;  // by number; [0] stands for plain code
  std::vector<NamedLanguage> names;        // sorted by name, one entry per name
  TokenCollector collector;
  Utf16Text text;
};

namespace {

int32_t language_number(ZetHighlighter *h, const ksh::Definition &definition) {
  for (size_t i = 1; i < h->languages.size(); ++i) {
    if (h->languages[i] == definition) return (int32_t)i;
  }
  h->languages.push_back(definition);
  return (int32_t)h->languages.size() - 1;
}

// The names, first come first kept: aliases, then definitions' names, then
// their extensions, the extension of two definitions going to the one of
// higher priority (of equal ones, the first by name).
void make_names(ZetHighlighter *h) {
  std::vector<NamedLanguage> found;
  for (const AliasRow &alias : k_aliases) {
    if (!alias.definition[0]) {
      found.push_back({alias.name, ZET_LANGUAGE_PLAIN});
      continue;
    }
    ksh::Definition definition = h->repository.definitionForName(QString::fromUtf8(alias.definition));
    if (definition.isValid()) found.push_back({alias.name, language_number(h, definition)});
  }
  QVector<ksh::Definition> definitions = h->repository.definitions();
  std::vector<ksh::Definition> visible;
  for (const ksh::Definition &definition : definitions) {
    if (!definition.isHidden()) visible.push_back(definition);
  }
  std::stable_sort(visible.begin(), visible.end(), [](const ksh::Definition &a, const ksh::Definition &b) {
    return a.name().toStdString() < b.name().toStdString();
  });
  for (const ksh::Definition &definition : visible) {
    std::string name = lower_ascii(definition.name().toStdString());
    if (is_fence_name(name)) found.push_back({name, language_number(h, definition)});
  }
  std::vector<const ksh::Definition *> by_priority;
  for (const ksh::Definition &definition : visible) by_priority.push_back(&definition);
  std::stable_sort(by_priority.begin(), by_priority.end(),
                   [](const ksh::Definition *a, const ksh::Definition *b) { return a->priority() > b->priority(); });
  for (const ksh::Definition *definition : by_priority) {
    for (const QString &pattern : definition->extensions()) {
      std::string extension = simple_extension(pattern);
      if (is_fence_name(extension)) found.push_back({extension, language_number(h, *definition)});
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const NamedLanguage &a, const NamedLanguage &b) { return a.name < b.name; });
  for (const NamedLanguage &entry : found) {
    if (h->names.empty() || h->names.back().name != entry.name) h->names.push_back(entry);
  }
}

}  // namespace

extern "C" {

uint32_t zet_highlight_version(void) { return ZET_HIGHLIGHT_VERSION; }

// Qt's messages (a definition the engine cannot read, say) would go to
// standard error, which the programs keep free: the library prints nothing.
static void drop_qt_message(QtMsgType, const QMessageLogContext &, const QString &) {}

ZetHighlighter *zet_highlighter_open(void) {
  qInstallMessageHandler(drop_qt_message);
  ZetHighlighter *h = new ZetHighlighter();
  if (h->repository.definitions().isEmpty()) {
    delete h;
    return nullptr;
  }
  h->languages.push_back(ksh::Definition());
  make_names(h);
  return h;
}

void zet_highlighter_close(ZetHighlighter *highlighter) { delete highlighter; }

int32_t zet_highlighter_find(ZetHighlighter *highlighter, const char *name, size_t size) {
  std::string wanted = lower_ascii(std::string_view(name, size));
  auto at = std::lower_bound(highlighter->names.begin(), highlighter->names.end(), wanted,
                             [](const NamedLanguage &entry, const std::string &key) { return entry.name < key; });
  if (at == highlighter->names.end() || at->name != wanted) return ZET_LANGUAGE_UNKNOWN;
  return at->language;
}

size_t zet_highlighter_names(ZetHighlighter *highlighter, char *out, size_t capacity) {
  size_t size = 0;
  for (const NamedLanguage &entry : highlighter->names) {
    for (char c : entry.name + "\n") {
      if (size < capacity) out[size] = c;
      size += 1;
    }
  }
  return size;
}

size_t zet_highlighter_tokens(ZetHighlighter *highlighter, int32_t language, const char *code, size_t size,
                              ZetCodeToken *tokens, size_t capacity) {
  if (language <= 0 || (size_t)language >= highlighter->languages.size() || size == 0) return 0;
  Utf16Text &text = highlighter->text;
  utf16_from_utf8(&text, code, size);
  TokenCollector &collector = highlighter->collector;
  collector.setDefinition(highlighter->languages[(size_t)language]);
  collector.begin(code, text.offsets.data(), tokens, capacity);
  ksh::State state;
  size_t units = text.units.size();
  for (size_t start = 0; start <= units;) {
    size_t stop = start;
    while (stop < units && text.units[stop] != u'\n') stop += 1;
    if (stop == units && start == units) break;
    state = collector.line(QStringView(text.units.data() + start, (qsizetype)(stop - start)), start, state);
    start = stop + 1;
  }
  return collector.finish((uint32_t)size);
}

}  // extern "C"
