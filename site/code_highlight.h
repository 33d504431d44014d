// Code highlighting at build time: the highlighter the renderer is handed
// (through the page context) to split a code block's text into tokens of a
// kind, and the class each kind's span carries.
//
// The engine is the shared library of highlight/ (libzet_highlight.so, on
// KSyntaxHighlighting and Qt), opened only by runs that highlight, so every
// other run starts without it. The program looks for it in these places,
// relative to its own folder, and takes the first it finds:
//   ./               the build tree: beside the program
//   ../lib/zet/      an installation: PREFIX/bin/zetbuild and
//                    PREFIX/lib/zet/libzet_highlight.so
// The project's own syntax definitions (highlight/syntax/zet.xml) are built
// into the library.
//
// A highlighter is opened on a thread of its own while the run goes on; the
// first call that needs it waits. The engine is not shared between threads:
// a call takes an idle engine, and when two threads highlight at once the
// second makes an engine of its own, so no thread waits for another's code
// (a waiting thread would also wait while the other is descheduled) and a
// run makes at most one engine per thread.
#pragma once

#include "foundation/strings.h"
#include "highlight/zet_highlight.h"

struct CodeHighlighter;

// The tokens of one piece of code, covering it in order.
struct CodeTokens {
  const ZetCodeToken *at;
  u64 count;
};

// Starts opening the highlighter; never null. program_folder is where the
// places above are taken from (platform/libraries.h gives the program's).
CodeHighlighter *code_highlighter_start(String program_folder);
// Waits until the highlighter is open; false when it could not be, with the
// reason in *failure (which lives as long as the highlighter).
bool code_highlighter_ready(CodeHighlighter *highlighter, String *failure);
// Waits, then closes the engine and gives back everything it holds.
void code_highlighter_close(CodeHighlighter *highlighter);

// Every language name a fence may carry, in lower case, sorted by bytes
// (empty when the highlighter could not be opened); waits.
const String *code_language_names(CodeHighlighter *highlighter, u64 *count);

// The tokens of code in the language a fence names, in the arena; none when
// the highlighter is null or could not be opened, the language is unknown
// or its code stays plain ("text"), or the code is empty. Waits.
CodeTokens code_tokens(CodeHighlighter *highlighter, Arena *arena, String language, String code);

// The class of a token kind's span ("hl-key"); empty for normal text, which
// has no span, and for a number that is no kind.
String code_kind_class(u32 kind);
