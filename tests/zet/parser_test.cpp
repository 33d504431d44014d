// Document parser: source texts against tree dumps (see tree_dump.h for the
// dump format), one table per part of the language, one driver for all.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tree_dump.h"

namespace {

// One source text with the exact tree dump it must give. In a dump two blanks of indentation stand
// for one step down the tree, a trailing + for SpaceAfter, braces for the other flags and L for
// the level, which is left out when it is 0. Since diagnostics defaults to "", a row that leaves
// it out still demands that the parse report nothing.
struct TreeCase {
  const char *name;
  const char *source;
  const char *tree;
  const char *diagnostics = "";  // printed form, "" when none
};

// Runs a table row by row. EXPECT lets later rows run after a failure, so one run shows each row
// that a parser change affects. The options go to each parse unchanged; null is the default when a
// table passes none.
void check_trees(const TreeCase *cases, size_t count, const ParseOptions *options = nullptr) {
  for (size_t i = 0; i < count; ++i) {
    const TreeCase &c = cases[i];
    ParsedDocument parsed = parse_for_test(c.source, options);
    // The dump is compared as one string, so the order of nodes, their flags and their levels
    // count as much as their text. The first difference is printed before the whole tree because a
    // long dump is hard to compare by eye.
    EXPECT_EQ(parsed.tree, c.tree) << c.name << "\nsource:\n"
                                   << c.source << "\n"
                                   << first_difference(c.tree, parsed.tree) << "\nwhole tree:\n"
                                   << parsed.tree;
    // Checked separately from the tree, because a parse can report an error and still build a full
    // tree, as the row with a pipe in the metadata header shows.
    EXPECT_EQ(parsed.diagnostics, c.diagnostics) << c.name << "\nsource:\n" << c.source;
  }
}

// Takes the row count from the array type, so it works with an array declared in the same scope
// and not with a pointer, whose size would give a wrong count. The ## before __VA_ARGS__ removes
// the comma when no options are given; it is an extension that GCC and Clang accept.
#define CHECK_TREES(cases, ...) check_trees(cases, sizeof(cases) / sizeof(cases[0]), ##__VA_ARGS__)

std::string unexpected(const char *token, int line, int column) {
  return std::string("error: \ntoken: Unexpected \"") + token + "\" token.\nt.zet:" + std::to_string(line) + ":" +
         std::to_string(column) + "\n";
}

// ===========================================================================
// Lines: line-start rules, outline levels and caps
// ===========================================================================

TEST(Parser, LineStartRules) {
  // What the first token of a line opens. A separator joins the heading above it as a child, and
  // the text after its dashes is dropped without a diagnostic. A backslash takes the special
  // meaning away: "\---" is an ordinary word, stored without the backslash. A comment is
  // recognised at the start of a line, while "//" after a word is text. A code block keeps each
  // line end as a word of its own.
  const TreeCase cases[] = {
      {"empty lines and blanks only", "\n  \n\n", ""},
      {"separator, rest of line ignored", "a\n---x y\nb",
       "Heading\n"
       "  Word 'a'\n"
       "  Separator\n"
       "Heading\n"
       "  Word 'b'\n"},
      {"escaped separator is a word", "\\---\n",
       "Heading\n"
       "  Word '---'\n"},
      {"quote line", "> q\n",
       "Quote\n"
       "  Paragraph\n"
       "    Word 'q'\n"},
      {"code block", "```\nx\n```\n",
       "Block\n"
       "  Word 'x'\n"
       "  Word '\\n'\n"},
      {"context block", "``\nk\n``\n",
       "ContextDocument {ContextBlock}\n"
       "  Heading {InContext}\n"
       "    Word 'k'\n"},
      {"bracket: a footnote definition stays out of the tree", "[*1] note\n", ""},
      {"list", "1. a\n",
       "List {ListNumbered}\n"
       "  Item\n"
       "    Word 'a'\n"},
      {"table", "|---|\n|---|\n", "Table\n"},
      {"comment line; // inside text is a word",
       "// hidden\nshown // here\n",
       "Heading\n"
       "  Word 'shown'+\n"
       "  Word '//'+\n"
       "  Word 'here'\n"},
  };
  // Two rows give little or no tree on purpose: a footnote definition is not linked into it, and a
  // table made of separators alone is a bare Table node.
  CHECK_TREES(cases);
}

TEST(Parser, OutlineLevelsAndCaps) {
  // The level is the indentation in bytes divided by two, rounded down: 3 gives 1 and 4 gives 2.
  // Even levels are headings, odd ones paragraphs. In the two cap rows a line goes at most two
  // levels below the heading it falls under. Ten blanks would be level 5, but under H at level 0
  // they give 2, and under h2 at level 2 they give 4. With no heading above, six blanks keep their
  // level 3.
  const TreeCase cases[] = {
      {"two spaces per level, headings at even levels",
       "H\n  p\n    h2\n      p3\nTop\n",
       "Heading\n"
       "  Word 'H'\n"
       "  Paragraph L1\n"
       "    Word 'p'\n"
       "  Heading L2\n"
       "    Word 'h2'\n"
       "    Paragraph L3\n"
       "      Word 'p3'\n"
       "Heading\n"
       "  Word 'Top'\n"},
      {"three spaces is level 1, four level 2",
       "a\n   three\n    four\n",
       "Heading\n"
       "  Word 'a'\n"
       "  Paragraph L1\n"
       "    Word 'three'\n"
       "  Heading L2\n"
       "    Word 'four'\n"},
      {"after a level-1 line, ten spaces are capped to level 2",
       "H\n  p1\n          ten\n",
       "Heading\n"
       "  Word 'H'\n"
       "  Paragraph L1\n"
       "    Word 'p1'\n"
       "  Heading L2\n"
       "    Word 'ten'\n"},
      {"after a level-3 line, the cap is 4",
       "H\n  p\n    h2\n      p3\n          p5\n",
       "Heading\n"
       "  Word 'H'\n"
       "  Paragraph L1\n"
       "    Word 'p'\n"
       "  Heading L2\n"
       "    Word 'h2'\n"
       "    Paragraph L3\n"
       "      Word 'p3'\n"
       "    Heading L4\n"
       "      Word 'p5'\n"},
      {"a first indented line has no heading above to cap it",
       "      deep\n",
       "Paragraph L3\n"
       "  Word 'deep'\n"},
      {"a tab is one byte of indentation",
       "a\n\tb\n\t\tc\n",
       "Heading\n"
       "  Word 'a'\n"
       "Heading\n"
       "  Word 'b'\n"
       "  Paragraph L1\n"
       "    Word 'c'\n"},
      {"CR LF line ends read like LF",
       "a\r\n  b\r\n    c\r\nd\r\n",
       "Heading\n"
       "  Word 'a'\n"
       "  Paragraph L1\n"
       "    Word 'b'\n"
       "  Heading L2\n"
       "    Word 'c'\n"
       "Heading\n"
       "  Word 'd'\n"},
      {"trailing blanks leave no SpaceAfter on the last word",
       "a b  \nc\n",
       "Heading\n"
       "  Word 'a'+\n"
       "  Word 'b'\n"
       "Heading\n"
       "  Word 'c'\n"},
  };
  // The later rows cover blanks other than spaces. One tab counts as one byte, so 1 / 2 gives
  // level 0 and "b" becomes a heading; two tabs give level 1. CR LF must leave no trace in the
  // words. Blanks before a line end set no SpaceAfter, so in "a b  " the flag stands on a but not
  // on b.
  CHECK_TREES(cases);
}

// ===========================================================================
// Quotes
// ===========================================================================

TEST(Parser, Quotes) {
  // A quote's lines become paragraphs without a level of their own; the depth is kept on the Quote
  // node. In the first row d returns to two blanks, so it opens a new Quote L1 beside the one that
  // holds b, both inside a. A line deeper than the marker adds a paragraph to the same quote, and
  // one at the marker's indentation or less ends it.
  const TreeCase cases[] = {
      {"nesting by indentation",
       "> a\n  > b\n    > c\n  > d\nafter\n",
       "Quote\n"
       "  Paragraph\n"
       "    Word 'a'\n"
       "  Quote L1\n"
       "    Paragraph\n"
       "      Word 'b'\n"
       "    Quote L2\n"
       "      Paragraph\n"
       "        Word 'c'\n"
       "  Quote L1\n"
       "    Paragraph\n"
       "      Word 'd'\n"
       "Heading\n"
       "  Word 'after'\n"},
      {"a deeper line continues the quote, a shallower one ends it",
       "H\n  > q1\n    cont\n  next\n",
       "Heading\n"
       "  Word 'H'\n"
       "Quote\n"
       "  Paragraph\n"
       "    Word 'q1'\n"
       "  Paragraph\n"
       "    Word 'cont'\n"
       "Paragraph L1\n"
       "  Word 'next'\n"},
      {"a quote after a paragraph climbs to the heading's level",
       "H\n  p\n  > q\n",
       "Heading\n"
       "  Word 'H'\n"
       "  Paragraph L1\n"
       "    Word 'p'\n"
       "Quote\n"
       "  Paragraph\n"
       "    Word 'q'\n"},
      {"a quote after a sub-heading's paragraph takes the sub-heading's level",
       "H\n    h2\n      p\n> q\n",
       "Heading\n"
       "  Word 'H'\n"
       "  Heading L2\n"
       "    Word 'h2'\n"
       "    Paragraph L3\n"
       "      Word 'p'\n"
       "  Quote L2\n"
       "    Paragraph\n"
       "      Word 'q'\n"},
      {"pipes in a quote line are skipped; an empty quote line",
       "> | piped\n>\n",
       "Quote\n"
       "  Paragraph\n"
       "    Word 'piped'\n"
       "Quote\n"},
      {"< opens a quote too; inside running text both are words",
       "< q\nx > y < z\n",
       "Quote\n"
       "  Paragraph\n"
       "    Word 'q'\n"
       "Heading\n"
       "  Word 'x'+\n"
       "  Word '>'+\n"
       "  Word 'y'+\n"
       "  Word '<'+\n"
       "  Word 'z'\n"},
  };
  // A quote does not become a child of the heading it follows: it stands beside it and takes its
  // level, even when the marker itself is indented. So after H and an indented quote, "next" lands
  // on the root as Paragraph L1 instead of under H. After a paragraph of h2 the quote gets level 2
  // and stands beside h2, under H, though its marker has no indentation.
  CHECK_TREES(cases);
}

// ===========================================================================
// Context blocks and the metadata header
// ===========================================================================

TEST(Parser, ContextBlocksAndTheMetadataHeader) {
  // A header key is a single known word in front of a colon. It is stored in lower case and the
  // words of its value become its children. Later colons are part of the value, so "A:B" gives
  // three words, and a key written twice gives two nodes in source order. Unknown or two-word keys
  // such as "k:" and "my title:" are read as heading text, while a line that starts with a number
  // puts its words straight into the block.
  const TreeCase cases[] = {
      {"header keys, case-insensitive, blanks before the colon, colon in the value",
       "``\nTitle: My page\nauthor : Bob\ntitle: A:B\n``\nBody\n",
       "ContextDocument {ContextBlock}\n"
       "  ReservedContextKeyword 'title'\n"
       "    Word 'My'+\n"
       "    Word 'page'\n"
       "  ReservedContextKeyword 'author'\n"
       "    Word 'Bob'\n"
       "  ReservedContextKeyword 'title'\n"
       "    Word 'A'\n"
       "    Word {Punctuation} ':'\n"
       "    Word 'B'\n"
       "Heading\n"
       "  Word 'Body'\n"},
      {"two words before the colon are no key; a number line goes into the block",
       "``\nmy title: x\n2024: y\n``\n",
       "ContextDocument {ContextBlock}\n"
       "  Heading {InContext}\n"
       "    Word 'my'+\n"
       "    Word 'title'\n"
       "    Word {Punctuation} ':'+\n"
       "    Word 'x'\n"
       "  Word {Numeric} '2024'\n"
       "  Word {Punctuation} ':'+\n"
       "  Word 'y'\n"},
      {"a colon after the block end is not a key's colon",
       "``\nkey `` x: y\n",
       "ContextDocument {ContextBlock}\n"
       "  Heading {InContext}\n"
       "    Word 'key'+\n"
       "    Context {ContextBlock|ContextInline}\n"
       "      Paragraph {InContext}\n"
       "        Word 'x'\n"
       "        Word {Punctuation} ':'+\n"
       "        Word 'y'\n"},
      {"a pipe ends a value; the block itself takes no pipe",
       "``\nauthor: A | title: T\n``\n",
       "ContextDocument {ContextBlock}\n"
       "  ReservedContextKeyword 'author'\n"
       "    Word 'A'+\n"
       "  ReservedContextKeyword 'title'\n"
       "    Word 'T'\n",
       "error: \ntoken: Unexpected \"|\" token.\nt.zet:2:11\n"},
      {"an indented block later in the document; levels count from its marker",
       "a\n  ``\n  k: v\n  line\n      deeper\n  ``\nb\n",
       "Heading\n"
       "  Word 'a'\n"
       "ContextDocument {ContextBlock}\n"
       "  Heading {InContext}\n"
       "    Word 'k'\n"
       "    Word {Punctuation} ':'+\n"
       "    Word 'v'\n"
       "  Heading {InContext}\n"
       "    Word 'line'\n"
       "  Heading L2 {InContext}\n"
       "    Word 'deeper'\n"
       "Heading\n"
       "  Word 'b'\n"},
      {"a block after a heading's paragraph; its marker counts one byte wide",
       "H\n  p\n``\nx\n  y\n   z\n``\n",
       "Heading\n"
       "  Word 'H'\n"
       "  Paragraph L1\n"
       "    Word 'p'\n"
       "  Context {ContextBlock}\n"
       "    Heading {InContext}\n"
       "      Word 'x'\n"
       "    Heading {InContext}\n"
       "      Word 'y'\n"
       "    Paragraph L1 {InContext}\n"
       "      Word 'z'\n"},
      {"lines in a block go under the last heading of the wanted level",
       "``\nx\n    h2a\n      p3\n        h4\n          p5\n    h2b\n      p3b\n        h4b\n``\n",
       "ContextDocument {ContextBlock}\n"
       "  Heading {InContext}\n"
       "    Word 'x'\n"
       "  Heading L2 {InContext}\n"
       "    Word 'h2a'\n"
       "    Paragraph L3 {InContext}\n"
       "      Word 'p3'\n"
       "    Heading L4 {InContext}\n"
       "      Word 'h4'\n"
       "      Paragraph L5 {InContext}\n"
       "        Word 'p5'\n"
       "  Heading L2 {InContext}\n"
       "    Word 'h2b'\n"
       "    Paragraph L3 {InContext}\n"
       "      Word 'p3b'\n"
       "    Heading L4 {InContext}\n"
       "      Word 'h4b'\n"},
      // A quote pops its heading, so the lines after it land on the root;
      // a block there must not become a second header.
      {"a block on the root after the header and a quote is an ordinary context",
       "``\ntitle: t\n``\nH\n  > q\n  after\n  ``\n  x\n  ``\n",
       "ContextDocument {ContextBlock}\n"
       "  ReservedContextKeyword 'title'\n"
       "    Word 't'\n"
       "Heading\n"
       "  Word 'H'\n"
       "Quote\n"
       "  Paragraph\n"
       "    Word 'q'\n"
       "Paragraph L1\n"
       "  Word 'after'\n"
       "Context {ContextBlock}\n"
       "  Heading {InContext}\n"
       "    Word 'x'\n"},
      {"a second block right after the header is an ordinary context",
       "``\ntitle: t\n``\n``\nx\n``\n",
       "ContextDocument {ContextBlock}\n"
       "  ReservedContextKeyword 'title'\n"
       "    Word 't'\n"
       "Context {ContextBlock}\n"
       "  Heading {InContext}\n"
       "    Word 'x'\n"},
      {"inline context block with parts",
       "a ``k: v | other`` b\n",
       "Heading\n"
       "  Word 'a'+\n"
       "  Context {ContextBlock|ContextInline}\n"
       "    Paragraph {InContext}\n"
       "      Word 'k'\n"
       "      Word {Punctuation} ':'+\n"
       "      Word 'v'+\n"
       "    Paragraph {InContext}\n"
       "      Word 'other'\n"
       "  Word {SpaceBefore} 'b'\n"},
      {"a quoted string in a block is a context string",
       "``\nremark: \"said\"\n``\n",
       "ContextDocument {ContextBlock}\n"
       "  ReservedContextKeyword 'remark'\n"
       "    Word {DoubleQuoted|Quoted|ContextString} '\"said\"'\n"},
  };
  // In the header rows the marker's own indentation is taken off first: with the marker at 2
  // blanks, a line at 6 gives (6 - 2) / 2 = level 2. In the row where the marker counts one byte
  // wide, 2 blanks give (2 - 1) / 2 = 0 and 3 give 1. A pipe in a header is an error, yet the key
  // after it is still read. In an inline block a pipe splits the text into paragraphs and reports
  // nothing.
  CHECK_TREES(cases);
}

// ===========================================================================
// Code blocks and inline code
// ===========================================================================

TEST(Parser, CodeBlocks) {
  // The fence's indentation is removed from each line as far as the line has it. With the fence at
  // 2 blanks, "    code" keeps two of its four, "  more" keeps none, and " me" just loses its
  // single one. Blanks that remain are words themselves, as is each line end. A backslash keeps a
  // fence from closing the block and is then dropped, here also inside x\y, which leaves two words
  // with no blank between them.
  const TreeCase cases[] = {
      {"escaped fence stays in the block; backslashes dropped",
       "```\n  \\```\n  x\\y\n```\nafter\n",
       "Block\n"
       "  Word '  '+\n"
       "  Word '```'\n"
       "  Word '\\n'\n"
       "  Word '  '+\n"
       "  Word 'x'\n"
       "  Word 'y'\n"
       "  Word '\\n'\n"
       "Heading\n"
       "  Word 'after'\n"},
      {"the fence's indentation is taken off every line",
       "  ```\n    code\n  more\n me\n  ```\n",
       "Block\n"
       "  Word '  '+\n"
       "  Word 'code'\n"
       "  Word '\\n'\n"
       "  Word 'more'\n"
       "  Word '\\n'\n"
       "  Word 'me'\n"
       "  Word '\\n'\n"},
      {"the first word after the opening fence names the language, the rest is ignored; a block under a heading",
       "a\n```js ignored\ny\n```\n",
       "Heading\n"
       "  Word 'a'\n"
       "  Block 'js'\n"
       "    Word 'y'\n"
       "    Word '\\n'\n"},
      {"an unterminated block takes everything",
       "```\nnever closed\n> x\n",
       "Block\n"
       "  Word 'never'\n"
       "  Word ' '+\n"
       "  Word 'closed'\n"
       "  Word '\\n'\n"
       "  Word '>'\n"
       "  Word ' '+\n"
       "  Word 'x'\n"
       "  Word '\\n'\n"},
  };
  // The language name is stored as the text of the Block node, not as a word in it, and a block
  // without one has no text. Unlike a quote, a code block goes under the heading before it.
  // Without a closing fence the rest of the source is code, including a line that would otherwise
  // open a quote, and no diagnostic is expected.
  CHECK_TREES(cases);
}

TEST(Parser, InlineCodeStrongAndEmphasis) {
  // Inline code keeps what a code block drops: its backslash is a word of its own. Angle brackets
  // become &lt; and &gt;. A span left open runs over line ends, so "c" on the next line is part of
  // the code and starts no heading. A single underscore marks strong text and a double one
  // emphasis; the opening marker also carries Bold or Emphasised, the closing one just its own
  // flag. With blanks on both sides a marker is an ordinary word.
  const TreeCase cases[] = {
      {"inline code keeps blanks and backslashes, escapes angle brackets",
       "Use `a<b> c\\d` here\n",
       "Heading\n"
       "  Word 'Use'+\n"
       "  UnformatedText\n"
       "    Word 'a'\n"
       "    Word '&lt;'\n"
       "    Word 'b'\n"
       "    Word '&gt;'\n"
       "    Word ' '+\n"
       "    Word 'c'\n"
       "    Word '\\'\n"
       "    Word 'd'\n"
       "  Word {SpaceBefore} 'here'\n"},
      {"an unterminated span runs to the end",
       "a `b\nc\n",
       "Heading\n"
       "  Word 'a'+\n"
       "  UnformatedText\n"
       "    Word 'b'\n"
       "    Word '\\n'\n"
       "    Word 'c'\n"
       "    Word '\\n'\n"},
      {"strong and emphasis markers",
       "pre _bold_ x __em__ y\n",
       "Heading\n"
       "  Word 'pre'+\n"
       "  Word {StrongOpen|Bold} '_'\n"
       "  Word 'bold'\n"
       "  Word {StrongClose} '_'+\n"
       "  Word 'x'+\n"
       "  Word {EmphasisOpen|Emphasised} '__'\n"
       "  Word 'em'\n"
       "  Word {EmphasisClose} '__'+\n"
       "  Word 'y'\n"},
      {"a marker between blanks is a plain word",
       "a _ b\n",
       "Heading\n"
       "  Word 'a'+\n"
       "  Word '_'+\n"
       "  Word 'b'\n"},
      {"a closing marker gives its blank to the line's previous sibling",
       "first\nsecond _x_ end\n",
       "Heading+\n"
       "  Word 'first'\n"
       "Heading\n"
       "  Word 'second'+\n"
       "  Word {StrongOpen|Bold} '_'\n"
       "  Word 'x'\n"
       "  Word {StrongClose} '_'+\n"
       "  Word 'end'\n"},
      {"an escaped marker is a word; an escaped pipe too",
       "a \\_b \\| c\n",
       "Heading\n"
       "  Word 'a'+\n"
       "  Word '_'\n"
       "  Word 'b'+\n"
       "  Word '|'+\n"
       "  Word 'c'\n"},
      {"embedded tags",
       "tag ~{<b>hi</b>}~ after ~{open\n",
       "Heading\n"
       "  Word 'tag'+\n"
       "  HtmlBlock '<b>hi</b>'\n"
       "  Word {SpaceBefore} 'after'+\n"
       "  HtmlBlock 'open\\n'\n"},
  };
  // The row "first, second" shows an effect outside the line being read: closing the strong text
  // in the second heading also sets SpaceAfter on the first, hence "Heading+". The row before has
  // the same markers but no earlier line, so nothing shows there. An embedded tag block stays one
  // node with its text unparsed, and one left open takes the rest of the source with the line end.
  CHECK_TREES(cases);
}

// ===========================================================================
// Links, footnotes, internal links, check boxes
// ===========================================================================

TEST(Parser, Links) {
  const TreeCase cases[] = {
      {"remote link with a description",
       "See \"https://a.b/c\"(the site) now\n",
       "Heading\n"
       "  Word 'See'+\n"
       "  Word {Quoted|LinkRemote} 'https://a.b/c'\n"
       "    Desc {Punctuation}\n"
       "      Word 'the'+\n"
       "      Word 'site'+\n"
       "  Word {SpaceBefore} 'now'\n"},
      {"link without a description",
       "go \"/a/b.html\" x\n",
       "Heading\n"
       "  Word 'go'+\n"
       "  Word {Quoted|LinkLocal} '/a/b.html'+\n"
       "  Word 'x'\n"},
      {"underscored image form with a word list",
       "img _\"/p/a.png\"(300, left) x\n",
       "Heading\n"
       "  Word 'img'+\n"
       "  Word {Quoted|LinkLocal|LinkUnderscored} '/p/a.png'\n"
       "    Desc {Punctuation}\n"
       "      Word {Numeric} '300'\n"
       "      Word 'left'\n"
       "  Word {SpaceBefore} 'x'\n"},
      {"strings that are no links; a drive path; the empty string",
       "a \"/x y\" \"C:/p/q.txt\" \"\" \"rel/a\" \"http://localhost/x\" \"https://a b.c\"\n",
       "Heading\n"
       "  Word 'a'+\n"
       "  Word {DoubleQuoted|Quoted} '\"/x y\"'+\n"
       "  Word {Quoted|LinkLocal} 'C:/p/q.txt'+\n"
       "  Word {Quoted|LinkLocal}+\n"
       "  Word {DoubleQuoted|Quoted} '\"rel/a\"'+\n"
       "  Word {DoubleQuoted|Quoted} '\"http://localhost/x\"'+\n"
       "  Word {DoubleQuoted|Quoted} '\"https://a b.c\"'\n"},
  };
  // Round brackets right after a link become a Desc child that holds their words. An underscore in
  // front of the quote is taken in as the LinkUnderscored flag and does not open strong text. In
  // "(300, left)" the comma only separates: the two words come out without it and without
  // SpaceAfter.
  CHECK_TREES(cases);
}

TEST(Parser, FootnotesReferencesAndCheckBoxes) {
  // A reference hangs under the word before it and carries its number as level, so [*1] gives
  // FootNoteReference L1 and [#2] gives InternalLinkReference L2. An anchor adds no node: [#2]_
  // with its final underscore just sets HasAnchor on the word before. Text in round brackets after
  // a reference becomes a Desc under the reference, not under the word.
  const TreeCase cases[] = {
      {"footnote reference and definition",
       "Word[*1] more\n[*1] Footnote text\nnext\n",
       "Heading\n"
       "  Word 'Word'\n"
       "    FootNoteReference L1\n"
       "  Word 'more'\n"
       "Heading\n"
       "  Word 'next'\n"},
      {"anchor, reference, reference with a description",
       "Anchor here[#2]_ and ref [#2] and [#2](desc words) end\n",
       "Heading\n"
       "  Word 'Anchor'+\n"
       "  Word {HasAnchor} 'here'\n"
       "  Word {SpaceBefore} 'and'+\n"
       "  Word 'ref'+\n"
       "    InternalLinkReference L2\n"
       "  Word 'and'+\n"
       "    InternalLinkReference L2\n"
       "      Desc\n"
       "        Word 'desc'+\n"
       "        Word 'words'+\n"
       "  Word 'end'\n"},
      {"check boxes",
       "x [ ] y [X] z [  x  ] w [x]\n",
       "Heading\n"
       "  Word 'x'+\n"
       "  Checkbox\n"
       "  Word {SpaceBefore} 'y'+\n"
       "  Checkbox {Ticked}\n"
       "  Word {SpaceBefore} 'z'+\n"
       "  Checkbox {Ticked}\n"
       "  Word {SpaceBefore} 'w'+\n"
       "  Checkbox {Ticked}\n"},
  };
  // A box is ticked by x in either case, also with blanks around it, while a box with just a blank
  // gives a Checkbox without the flag. These brackets must not be mistaken for references, which
  // have * or # right after the bracket.
  CHECK_TREES(cases);
}

// The blank between a construct and the word after it: the word keeps it
// (SpaceBefore) unless the construct's own word already has it, or the
// construct draws a margin in its place (footnote and anchor references).
TEST(Parser, BlanksAfterConstructsStayWithTheNextWord) {
  // The first two rows differ by one blank. In "notes[#1]_ explain" nothing stands between word
  // and marker, so the blank after the marker has to go to "explain" as SpaceBefore. In "notes
  // [#1]_ explain" the blank in front is already kept as SpaceAfter on "notes"; setting the flag
  // on "explain" as well would count it twice.
  const TreeCase cases[] = {
      {"after an anchor marker", "notes[#1]_ explain\n",
       "Heading\n"
       "  Word {HasAnchor} 'notes'\n"
       "  Word {SpaceBefore} 'explain'\n"},
      {"an anchor marker after a blank: the word before holds the blank", "notes [#1]_ explain\n",
       "Heading\n"
       "  Word {HasAnchor} 'notes'+\n"
       "  Word 'explain'\n"},
      {"after an embedded tag block, and none without a blank", "a ~{<b>x</b>}~ b ~{<i>y</i>}~c\n",
       "Heading\n"
       "  Word 'a'+\n"
       "  HtmlBlock '<b>x</b>'\n"
       "  Word {SpaceBefore} 'b'+\n"
       "  HtmlBlock '<i>y</i>'\n"
       "  Word 'c'\n"},
      {"after an inline list", "Plan 1. draft 2. review. Then rest\n",
       "Heading\n"
       "  Word 'Plan'+\n"
       "  List L1 {ListNumbered|ListInline}\n"
       "    Item\n"
       "      Word 'draft'+\n"
       "    Item L1\n"
       "      Word 'review'\n"
       "  Word {SpaceBefore} 'Then'+\n"
       "  Word 'rest'\n"},
      {"after an image", "see _\"/a.png\" here\n",
       "Heading\n"
       "  Word 'see'+\n"
       "  Word {Quoted|LinkLocal|LinkUnderscored} '/a.png'\n"
       "  Word {SpaceBefore} 'here'\n"},
      {"references keep their margin instead", "word[*1] next and see[#2] then\n",
       "Heading\n"
       "  Word 'word'\n"
       "    FootNoteReference L1\n"
       "  Word 'next'+\n"
       "  Word 'and'+\n"
       "  Word 'see'\n"
       "    InternalLinkReference L2\n"
       "  Word 'then'\n"},
  };
  // The other rows apply the same rule where no word can hold the blank. "~c" follows its tag
  // block directly and gets no flag. The period that ends an inline list is dropped, but the blank
  // behind it is kept by "Then". After references neither side carries the blank: "word" has no +
  // and "next" has no SpaceBefore.
  CHECK_TREES(cases);
}

// ===========================================================================
// Lists and tables
// ===========================================================================

TEST(Parser, Lists) {
  // Numbered and lettered items carry their position as level, counted from 0: 1. and a. have no L
  // in the dump, 2. and b. are L1, 3. and c. are L2. Dots count from 1 instead, so the first
  // dotted item is L1. The letter i follows c at L2 and gets L3, the next position, not the place
  // it has in the alphabet. A nested list belongs to the item above it and starts its own count.
  const TreeCase cases[] = {
      {"letters give levels; a letter beyond h counts on",
       "a. x\nb. y\nc. z\ni. w\n",
       "List {ListAlpha}\n"
       "  Item\n"
       "    Word 'x'\n"
       "  Item L1\n"
       "    Word 'y'\n"
       "  Item L2\n"
       "    Word 'z'\n"
       "  Item L3\n"
       "    Word {Punctuation} '.'+\n"
       "    Word 'w'\n"},
      {"numbers; a marker two spaces deeper nests",
       "1. one\n2. two\n  1. sub\n  2. sub2\n3. three\n",
       "List {ListNumbered}\n"
       "  Item\n"
       "    Word 'one'\n"
       "  Item L1\n"
       "    Word 'two'\n"
       "    List L1 {ListNumbered|ListNested}\n"
       "      Item\n"
       "        Word 'sub'\n"
       "      Item L1\n"
       "        Word 'sub2'\n"
       "  Item L2\n"
       "    Word 'three'\n"},
      {"dots",
       ". dot\n. dot2\n  . inner\n",
       "List {ListDot}\n"
       "  Item L1\n"
       "    Word 'dot'\n"
       "  Item L2\n"
       "    Word 'dot2'\n"
       "    List L1 {ListNested|ListDot}\n"
       "      Item L1\n"
       "        Word 'inner'\n"},
      {"inline list inside a heading, ended by a period",
       "Steps 1. do 2. that. end\n",
       "Heading\n"
       "  Word 'Steps'+\n"
       "  List L1 {ListNumbered|ListInline}\n"
       "    Item\n"
       "      Word 'do'+\n"
       "    Item L1\n"
       "      Word 'that'\n"
       "  Word {SpaceBefore} 'end'\n"},
      {"a word with a period starts a lettered list",
       "Hello. World\n",
       "List {ListAlpha}\n"
       "  Item L1\n"
       "    Word {Punctuation} '.'+\n"
       "    Word 'World'\n"},
      {"a list under a heading ends at the next heading",
       "H\n  1. para list\n  2. more\nnext\n",
       "Heading\n"
       "  Word 'H'\n"
       "  List L1 {ListNumbered}\n"
       "    Item\n"
       "      Word 'para'+\n"
       "      Word 'list'\n"
       "    Item L1\n"
       "      Word 'more'\n"
       "Heading\n"
       "  Word 'next'\n"},
  };
  // In the numbered row the outer count must survive the nested list: after sub2 the line "3.
  // three" returns to the outer list as Item L2. An inline list has no line of its own to end it,
  // so the period after "that" does, and "end" goes back to the heading as a plain word. A list
  // under a heading is that heading's child and ends when a line without indentation starts a new
  // one.
  CHECK_TREES(cases);
}

// A line deeper than a list that starts with no marker ends the list and
// is read as if the list were not there: nothing of it is lost.
TEST(Parser, DeeperLinesWithoutAMarkerEndTheList) {
  // "deeper text" has 4 blanks, so it becomes Heading L2 under Head, the same 4 / 2 as with no
  // list above it, and not part of item two. "after" at 2 blanks then returns to level 1 and
  // stands beside that heading. The quote leaves Head as quotes do elsewhere, while the table
  // stays under it.
  const TreeCase cases[] = {
      {"a paragraph keeps its first word", "Head\n  1. one\n  2. two\n    deeper text\n  after\n",
       "Heading\n"
       "  Word 'Head'\n"
       "  List L1 {ListNumbered}\n"
       "    Item\n"
       "      Word 'one'\n"
       "    Item L1\n"
       "      Word 'two'\n"
       "  Heading L2\n"
       "    Word 'deeper'+\n"
       "    Word 'text'\n"
       "  Paragraph L1\n"
       "    Word 'after'\n"},
      {"a quote keeps its marker", "Head\n  . one\n    > quoted\n",
       "Heading\n"
       "  Word 'Head'\n"
       "  List L1 {ListDot}\n"
       "    Item L1\n"
       "      Word 'one'\n"
       "Quote\n"
       "  Paragraph\n"
       "    Word 'quoted'\n"},
      {"a table is kept whole", "Head\n  a. one\n    |-------|\n    | x | y |\n    |-------|\n",
       "Heading\n"
       "  Word 'Head'\n"
       "  List L1 {ListAlpha}\n"
       "    Item\n"
       "      Word 'one'\n"
       "  Table\n"
       "    TableHeaderColumn\n"
       "      Word 'x'+\n"
       "    TableHeaderColumn L1\n"
       "      Word 'y'+\n"},
      {"an escaped number is no marker", "1. one\n  \\2. two\n",
       "List {ListNumbered}\n"
       "  Item\n"
       "    Word 'one'\n"
       "Paragraph L1\n"
       "  Word {Numeric} '2'\n"
       "  Word {Punctuation} '.'+\n"
       "  Word 'two'\n"},
      {"a deeper marker still nests", "1. one\n  a. sub\n",
       "List {ListNumbered}\n"
       "  Item\n"
       "    Word 'one'\n"
       "    List L1 {ListAlpha|ListNested}\n"
       "      Item\n"
       "        Word 'sub'\n"},
  };
  // The last two rows are a pair: both have a line two blanks deeper than the item. The escaped
  // "2." is no marker, so the list ends and the line becomes Paragraph L1 with the number and
  // period as words. The plain "a." opens a nested list inside item one, although it is of another
  // kind than the list around it.
  CHECK_TREES(cases);
}

TEST(Parser, Tables) {
  // Tables are stored by column, not by row. Each TableHeaderColumn holds its header words and
  // then one TableEntry per body row, so a row is read by taking the entry with the same level
  // from each column. Rows end at separator lines, not at line ends: the Someone and more lines
  // share one entry, as do 42 and x, and Other and 7 form the next one at L1. A row wider than the
  // header adds a column without header words, so d is kept.
  const TreeCase cases[] = {
      {"header, rows, a cell over several lines, the end",
       "|-------------------|\n"
       "| Name   | Age      |\n"
       "|-------------------|\n"
       "| Someone | 42      |\n"
       "| more    | x       |\n"
       "|-------------------|\n"
       "| Other   | 7       |\n"
       "|-------------------|\n"
       "after\n",
       "Table\n"
       "  TableHeaderColumn\n"
       "    Word 'Name'+\n"
       "    TableEntry\n"
       "      Word 'Someone'+\n"
       "      Word 'more'+\n"
       "    TableEntry L1\n"
       "      Word 'Other'+\n"
       "  TableHeaderColumn L1\n"
       "    Word 'Age'+\n"
       "    TableEntry\n"
       "      Word {Numeric} '42'+\n"
       "      Word 'x'+\n"
       "    TableEntry L1\n"
       "      Word {Numeric} '7'+\n"
       "Heading\n"
       "  Word 'after'\n"},
      {"a separator as the last line ends the table",
       "|-----|\n| a   |\n|-----|",
       "Table\n"
       "  TableHeaderColumn\n"
       "    Word 'a'+\n"},
      {"the border pipe is matched by character column, not by byte",
       "|----------|\n| caf\xC3\xA9 | x |\n|----------|\n",
       "Table\n"
       "  TableHeaderColumn\n"
       "    Word 'caf\xC3\xA9'+\n"
       "  TableHeaderColumn L1\n"
       "    Word 'x'+\n"},
      {"a body row with more cells than the header keeps its words",
       "|-----------|\n| a |       |\n|-----------|\n| b | c | d |\n|-----------|\n",
       "Table\n"
       "  TableHeaderColumn\n"
       "    Word 'a'+\n"
       "    TableEntry\n"
       "      Word 'b'+\n"
       "  TableHeaderColumn L1\n"
       "    TableEntry\n"
       "      Word 'c'+\n"
       "  TableHeaderColumn L2\n"
       "    TableEntry\n"
       "      Word 'd'+\n"},
      {"two column groups",
       "|---|---|---|\n|-----------|\n",
       "Table {TableMultiColumn|TableNested}\n"
       "  Table L1 {TableMultiColumn|TableNested}\n"},
  };
  // In the row with an accented letter the border's last pipe is the 12th character. The closing
  // pipe of the cell line is the 12th character too, but the 13th byte, since the accented letter
  // takes two bytes in UTF-8. Comparing byte positions would miss the border there. Another row
  // ends without a line break after its last separator, which must still close the table.
  CHECK_TREES(cases);
}

}  // namespace
