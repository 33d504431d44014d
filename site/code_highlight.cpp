#include "site/code_highlight.h"

#include "foundation/format.h"
#include "platform/files.h"
#include "platform/libraries.h"
#include "platform/threads.h"

// ---- Tables ----

// Where the library is looked for, relative to the program's folder, in
// order (see code_highlight.h).
static constexpr StringLiteral k_library_places[] = {"", "../lib/zet/"};
static constexpr StringLiteral k_library_name = "libzet_highlight.so";

// The class of each kind's span. None of them holds a class prefix of the
// page's elements ("wor", "par", "pre", ...), which the stylesheet selects
// by substring.
struct CodeKindRow {
  u32 kind;  // ZetCodeKind
  StringLiteral name;
};

static constexpr CodeKindRow k_code_kinds[] = {
    {ZetCodeKeyword, "hl-key"},         {ZetCodeType, "hl-type"},         {ZetCodeBuiltin, "hl-builtin"},
    {ZetCodeFunction, "hl-function"},   {ZetCodeVariable, "hl-variable"}, {ZetCodeConstant, "hl-constant"},
    {ZetCodeNumber, "hl-number"},       {ZetCodeString, "hl-string"},     {ZetCodeEscape, "hl-escape"},
    {ZetCodeComment, "hl-comment"},     {ZetCodeAlert, "hl-alert"},       {ZetCodeOperator, "hl-operator"},
    {ZetCodeDirective, "hl-directive"}, {ZetCodeAttribute, "hl-attribute"}, {ZetCodeOther, "hl-other"},
    {ZetCodeError, "hl-error"},
};
static_assert(ARRAY_COUNT(k_code_kinds) == ZetCodeKindCount - 1, "a class for every kind but normal");

String code_kind_class(u32 kind) {
  for (const CodeKindRow &row : k_code_kinds) {
    if (row.kind == kind) return string_from_literal(row.name);
  }
  return String{};
}

// ---- The highlighter ----

typedef uint32_t VersionEntry(void);
typedef ZetHighlighter *OpenEntry(void);
typedef void CloseEntry(ZetHighlighter *highlighter);
typedef int32_t FindEntry(ZetHighlighter *highlighter, const char *name, size_t size);
typedef size_t NamesEntry(ZetHighlighter *highlighter, char *out, size_t capacity);
typedef size_t TokensEntry(ZetHighlighter *highlighter, int32_t language, const char *code, size_t size,
                           ZetCodeToken *tokens, size_t capacity);

// An engine of the library: a repository of syntax definitions, used by
// one thread at a time.
struct CodeEngine {
  CodeEngine *next;
  ZetHighlighter *engine;
};

struct CodeHighlighter {
  Arena *arena;  // the record, the engines' records, the names, the failure
  Mutex *lock;   // guards the fields below (the entry points are set once, while opening)
  CondVar *opened;
  b32 ready;     // opening has ended, in success or failure
  String folder;  // the program's folder
  b32 usable;     // the library and its first engine are open
  CodeEngine *idle;  // engines no thread uses now
  String failure;
  String *names;
  u64 name_count;
  OpenEntry *open;
  CloseEntry *close;
  FindEntry *find;
  NamesEntry *list_names;
  TokensEntry *tokens;
};

static const char *terminated(Arena *arena, String text) {
  char *copy = PUSH_ARRAY(arena, char, text.size + 1);
  memcpy(copy, text.data, text.size);
  return copy;
}

// The library at the first place that holds one, opened; the folder it was
// found in goes to *found (for messages).
static SharedLibrary open_library(CodeHighlighter *h, String *found, String *failure) {
  for (StringLiteral place : k_library_places) {
    String folder = string_format(h->arena, "%S%S", h->folder, string_from_literal(place));
    String path = string_format(h->arena, "%S%S", folder, string_from_literal(k_library_name));
    if (!file_exists(path)) continue;
    SharedLibrary library = library_open(terminated(h->arena, path));
    if (!library_valid(library)) {
      *failure = string_format(h->arena, "%S could not be loaded: %S", path, library_failure(h->arena));
      return library;
    }
    *found = folder;
    return library;
  }
  StringList places = {};
  for (StringLiteral place : k_library_places) list_push_format(h->arena, &places, "%S%S", h->folder, string_from_literal(place));
  JoinParts parts = {String{}, S(" nor in "), String{}};
  *failure = string_format(h->arena, "%S was found neither in %S", string_from_literal(k_library_name),
                           string_join(h->arena, &places, &parts));
  return SharedLibrary{};
}

static bool take_entries(CodeHighlighter *h, SharedLibrary library) {
  VersionEntry *version = (VersionEntry *)library_symbol(library, "zet_highlight_version");
  h->open = (OpenEntry *)library_symbol(library, "zet_highlighter_open");
  h->close = (CloseEntry *)library_symbol(library, "zet_highlighter_close");
  h->find = (FindEntry *)library_symbol(library, "zet_highlighter_find");
  h->list_names = (NamesEntry *)library_symbol(library, "zet_highlighter_names");
  h->tokens = (TokensEntry *)library_symbol(library, "zet_highlighter_tokens");
  return version && version() == ZET_HIGHLIGHT_VERSION && h->open && h->close && h->find && h->list_names &&
         h->tokens;
}

static void take_names(CodeHighlighter *h, ZetHighlighter *engine) {
  u64 size = h->list_names(engine, 0, 0);
  char *text = PUSH_ARRAY(h->arena, char, size + 1);
  h->list_names(engine, text, size);
  StringList names = string_split_by(h->arena, String{(u8 *)text, size}, S("\n"), 0);
  h->names = PUSH_ARRAY(h->arena, String, names.count + 1);
  for (StringNode *name = names.first; name; name = name->next) h->names[h->name_count++] = name->string;
}

// The record of an open engine; under the lock.
static CodeEngine *engine_record(CodeHighlighter *h, ZetHighlighter *engine) {
  CodeEngine *record = PUSH_STRUCT(h->arena, CodeEngine);
  record->engine = engine;
  return record;
}

// The library is loaded (the system loader then loads Qt and the engine)
// and a first engine made: the part of a highlighting run's cost that does
// not depend on the code.
static void open_library_and_engine(CodeHighlighter *h) {
  String found = {};
  String failure = {};
  SharedLibrary library = open_library(h, &found, &failure);
  ZetHighlighter *engine = 0;
  if (library_valid(library) && !take_entries(h, library)) {
    failure = string_format(h->arena, "%S%S is of another version", found, string_from_literal(k_library_name));
  } else if (library_valid(library)) {
    engine = h->open();
    if (!engine) failure = S("the engine found no syntax definitions");
  }
  if (engine) {
    take_names(h, engine);
    h->idle = engine_record(h, engine);
    h->usable = true;
  }
  h->failure = failure;
}

static void opening_thread(u64 argument) {
  CodeHighlighter *h = (CodeHighlighter *)argument;
  thread_set_name("[Highlight]");
  mutex_lock(h->lock);
  open_library_and_engine(h);
  h->ready = true;
  cond_wake_all(h->opened);
  mutex_unlock(h->lock);
}

CodeHighlighter *code_highlighter_start(String program_folder) {
  Arena *arena = arena_create_sized(MB(64), KB(64));
  CodeHighlighter *h = PUSH_STRUCT(arena, CodeHighlighter);
  h->arena = arena;
  h->lock = mutex_create();
  h->opened = cond_create();
  h->folder = string_copy(arena, program_folder);
  thread_start((u64)h, opening_thread);
  return h;
}

// Takes the lock once the highlighter is open.
static void lock_when_ready(CodeHighlighter *h) {
  mutex_lock(h->lock);
  while (!h->ready) cond_wait_mutex(h->opened, h->lock, DEADLINE_NONE);
}

bool code_highlighter_ready(CodeHighlighter *highlighter, String *failure) {
  lock_when_ready(highlighter);
  bool open = highlighter->usable;
  *failure = highlighter->failure;
  mutex_unlock(highlighter->lock);
  return open;
}

// Every engine is idle once no thread highlights any more.
void code_highlighter_close(CodeHighlighter *highlighter) {
  if (!highlighter) return;
  lock_when_ready(highlighter);
  for (CodeEngine *record = highlighter->idle; record; record = record->next) highlighter->close(record->engine);
  highlighter->idle = 0;
  mutex_unlock(highlighter->lock);
  arena_release(highlighter->arena);
}

const String *code_language_names(CodeHighlighter *highlighter, u64 *count) {
  lock_when_ready(highlighter);
  *count = highlighter->name_count;
  mutex_unlock(highlighter->lock);
  return highlighter->names;
}

// An idle engine, or a new one when every engine is in use (by as many
// threads as highlight at once); null when the library is not open or no
// engine more could be made.
static CodeEngine *take_engine(CodeHighlighter *h) {
  lock_when_ready(h);
  CodeEngine *record = h->usable ? h->idle : 0;
  if (record) h->idle = record->next;
  bool make = h->usable && !record;
  mutex_unlock(h->lock);
  if (!make) return record;
  ZetHighlighter *engine = h->open();
  if (!engine) return 0;
  mutex_lock(h->lock);
  record = engine_record(h, engine);
  mutex_unlock(h->lock);
  return record;
}

static void give_engine(CodeHighlighter *h, CodeEngine *record) {
  mutex_lock(h->lock);
  record->next = h->idle;
  h->idle = record;
  mutex_unlock(h->lock);
}

CodeTokens code_tokens(CodeHighlighter *highlighter, Arena *arena, String language, String code) {
  CodeTokens tokens = {};
  if (!highlighter || language.size == 0 || code.size == 0 || code.size > 0xFFFFFFFFull) return tokens;
  CodeEngine *record = take_engine(highlighter);
  if (!record) return tokens;
  ZetHighlighter *engine = record->engine;
  int32_t found = highlighter->find(engine, (const char *)language.data, language.size);
  if (found > 0) {
    // Every token holds at least one byte, so the code's size is room enough.
    ZetCodeToken *at = PUSH_ARRAY_NO_ZERO(arena, ZetCodeToken, code.size);
    u64 count = highlighter->tokens(engine, found, (const char *)code.data, code.size, at, code.size);
    if (count <= code.size) tokens = CodeTokens{at, count};
  }
  give_engine(highlighter, record);
  return tokens;
}
