/* The code highlighter, a shared library of its own (libzet_highlight.so)
   with C entry points. It wraps KSyntaxHighlighting, a Qt library, so that
   only runs that highlight load Qt: the programs open this library at run
   time (site/code_highlight.h) and link nothing of it.

   A highlighter holds the engine's repository of syntax definitions: the
   engine's own, those the user installed for it, and the project's (ZET),
   built into this library. Languages are found by the name written after
   a code fence: a common alias ("c++", "js", "py", "shell"), a definition's
   name or one of its file extensions, without regard to ASCII letter case.

   Code is UTF-8. Tokens are byte ranges of the code, in order, covering
   every byte once; a byte sequence that is no UTF-8 is read as one
   replacement character per byte, so tokens never split a character and
   never lose a byte.

   A highlighter is used by one thread at a time; two highlighters share no
   state but Qt's own. Nothing here prints. */
#ifndef ZET_HIGHLIGHT_H
#define ZET_HIGHLIGHT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The library exports its entry points and nothing else. */
#ifdef ZET_HIGHLIGHT_BUILDING
#define ZET_HIGHLIGHT_EXPORT __attribute__((visibility("default")))
#else
#define ZET_HIGHLIGHT_EXPORT
#endif

/* The version of these entry points; a program refuses a library of another. */
#define ZET_HIGHLIGHT_VERSION 1

/* What a token is. Normal text is written without a span. */
enum ZetCodeKind {
  ZetCodeNormal = 0,
  ZetCodeKeyword,    /* keywords and control flow */
  ZetCodeType,       /* type names */
  ZetCodeBuiltin,    /* built-in names */
  ZetCodeFunction,   /* function names */
  ZetCodeVariable,   /* variables */
  ZetCodeConstant,   /* named constants */
  ZetCodeNumber,     /* numbers of any base */
  ZetCodeString,     /* strings and characters */
  ZetCodeEscape,     /* escapes and special strings (regular expressions) */
  ZetCodeComment,    /* comments and documentation */
  ZetCodeAlert,      /* TODO-like marks and warnings in comments */
  ZetCodeOperator,   /* operators */
  ZetCodeDirective,  /* preprocessor lines and imports */
  ZetCodeAttribute,  /* attributes, annotations, extensions */
  ZetCodeOther,      /* what a definition marks without a common kind */
  ZetCodeError,      /* what a definition finds wrong */
  ZetCodeKindCount
};

/* One token: a byte range of the code and its kind. */
typedef struct ZetCodeToken {
  uint32_t start;
  uint32_t size;
  uint32_t kind; /* enum ZetCodeKind */
} ZetCodeToken;

/* What a language name finds. */
#define ZET_LANGUAGE_UNKNOWN (-1)
#define ZET_LANGUAGE_PLAIN 0 /* known, but its code stays plain ("text") */

typedef struct ZetHighlighter ZetHighlighter;

ZET_HIGHLIGHT_EXPORT uint32_t zet_highlight_version(void);

/* A highlighter; null when the engine finds no syntax definition. */
ZET_HIGHLIGHT_EXPORT ZetHighlighter *zet_highlighter_open(void);
ZET_HIGHLIGHT_EXPORT void zet_highlighter_close(ZetHighlighter *highlighter);

/* The language a name finds: a number above 0, ZET_LANGUAGE_PLAIN, or
   ZET_LANGUAGE_UNKNOWN. */
ZET_HIGHLIGHT_EXPORT int32_t zet_highlighter_find(ZetHighlighter *highlighter, const char *name, size_t size);

/* Every name find knows, in lower case, sorted by bytes, each followed by a
   line feed. Writes as much as fits in capacity bytes and returns the size
   of the whole list. */
ZET_HIGHLIGHT_EXPORT size_t zet_highlighter_names(ZetHighlighter *highlighter, char *out, size_t capacity);

/* The tokens of code in a language found by find (above 0): writes as many
   as fit in capacity and returns how many there are, never more than the
   code's size (0 for empty code or a language that is not above 0). */
ZET_HIGHLIGHT_EXPORT size_t zet_highlighter_tokens(ZetHighlighter *highlighter, int32_t language, const char *code, size_t size,
                              ZetCodeToken *tokens, size_t capacity);

#ifdef __cplusplus
}
#endif

#endif
