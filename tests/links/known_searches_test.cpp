/*
 * Feeds small search descriptions through the tokenizer, the parser and the interpreter, and
 * compares what comes out with text. The helpers flatten record lists and error lists to a
 * std::string, so a table row can state its result as one literal. They work in a scratch arena
 * and build that string before giving the arena back, because the records live there. Random bytes
 * and very deep nesting then test the same path for limits, and the last test loads a description
 * from a folder.
 */
#include <gtest/gtest.h>

#include <random>

#include "links/known_searches.h"
#include "tests/support/test_support.h"

namespace {

// Gives "[a|b]" for two strings and "[]" for an empty list. The separator depends on the node's
// place, not on the text so far, so an empty first string still gets one after it.
std::string list_text(const StringList &list) {
  std::string text = "[";
  for (StringNode *node = list.first; node; node = node->next) {
    if (node != list.first) text += "|";
    text += std_of(node->string);
  }
  return text + "]";
}

// One line per record: "F urls", " M prefix types", "  S start end".
std::string dump(const SourceFinderList &finders) {
  std::string out;
  char types[32];
  for (SourceFinder *f = finders.first; f; f = f->next) {
    out += "F " + list_text(f->urls) + "\n";
    for (DataMarker *m = f->data_markers.first; m; m = m->next) {
      // The types are a bit mask. In the example, "Title" and "author" together print as 0x48.
      snprintf(types, sizeof types, "0x%x", m->types);
      out += " M " + std_of(m->prefix) + " " + types + "\n";
      for (Searcher *s = m->searchers.first; s; s = s->next) out += "  S " + list_text(s->start) + " " + list_text(s->end) + "\n";
    }
  }
  return out;
}

std::string interpret(const std::string &text) {
  ArenaMark scratch = scratch_begin();
  std::string out = dump(known_searches_from_text(scratch.arena, str_of(text)));
  scratch_end(scratch);
  return out;
}

// The parser takes the source next to the tokens, which hold offsets into it. Messages come in
// list order with a newline after each, so an empty result means no errors.
std::string errors_of(const std::string &text) {
  ArenaMark scratch = scratch_begin();
  String source = str_of(text);
  SearchParse parse = parse_known_searches(scratch.arena, source, tokenize_known_searches(scratch.arena, source));
  std::string out;
  for (SearchError *e = parse.errors.first; e; e = e->next) out += std_of(e->message) + "\n";
  scratch_end(scratch);
  return out;
}

const char kExample[] =
    "source_finders: [\n"
    "  {\n"
    "    urls: [\"https://site.test/\"],\n"
    "    data_markers: [\n"
    "      { prefix: \"meta\", types: [\"Title\", \"author\"],\n"
    "        searchers: [ { start: \"<h1>\", end: \"</h1>\" } ] }\n"
    "    ]\n"
    "  }\n"
    "]\n";

struct InterpretCase {
  const char *name;
  const char *text;
  const char *dump;
};

// Names in types ignore case and unknown ones add no bits: "TITLE", "date", "nope" and "Textual"
// give 0x242, which shares 0x40 with the 0x48 of the example, where "Title" appears too. A
// repeated prefix replaces the earlier one, while urls add up in the finder.
const InterpretCase kInterpretCases[] = {
    {"example", kExample, "F [https://site.test/]\n M meta 0x48\n  S [<h1>] [</h1>]\n"},
    {"empty", "", ""},
    {"only errors", "42 hello % ^", ""},
    {"two values on a line", "source_finders:[{urls: \"a\", \"b\"}]", "F [a|b]\n"},
    {"apostrophe inside single quotes", "source_finders:[{urls: 'it's', 'x'}]", "F [it's|x]\n"},
    {"comma after key", "source_finders,[{urls, \"a\"}]", "F [a]\n"},
    {"second prefix counts", "source_finders:[{data_markers:[{prefix:\"a\", prefix:\"b\"}]}]", "F []\n M b 0x0\n"},
    {"types in any case", "source_finders:[{data_markers:[{types:[\"TITLE\",\"date\",\"nope\",\"Textual\"]}]}]",
     "F []\n M  0x242\n"},
    {"urls inside a data marker feed the finder",
     "source_finders:[{data_markers:[{urls:\"u\", prefix:\"p\"}]}]", "F [u]\n M p 0x0\n"},
    {"key without value leaves nothing", "urls", ""},
    {"value outside a key leaves nothing", "\"lonely\"", ""},
    {"upper case key is a word", "source_finders:[{URLS:\"a\"}]", "F []\n"},
    {"two finders", "source_finders:[{urls:\"a\"},{urls:\"b\"}]", "F [a]\nF [b]\n"},
    {"missing closing quote", "source_finders:[{urls:\"abc\n}]", "F [\"]\n"},
};

TEST(KnownSearches, InterpretsRecords) {
  for (const InterpretCase &c : kInterpretCases) EXPECT_EQ(interpret(c.text), c.dump) << c.name << "\n" << c.text;
}

TEST(KnownSearches, ReportsTokensItCannotPlace) {
  EXPECT_EQ(errors_of(kExample), "");
  // A key in quotes is a value, not a key. The message puts its own quotes around the token's,
  // hence the doubled ones, and the colon is then left without a key.
  EXPECT_EQ(errors_of("\"urls\"\n:"), "Unexpected \"\"urls\"\" token.\nUnexpected \":\" token.\n");
  EXPECT_EQ(errors_of("URLS fuzzy 12"), "Unexpected \"URLS\" token.\nUnexpected \"fuzzy\" token.\nUnexpected \"12\" token.\n");
  // A value without its closing quote is the quote alone; the rest of the
  // line is read on as tokens.
  EXPECT_EQ(errors_of("urls:\"abc\n"), "Unexpected \"abc\" token.\n");
  // The comma after abc is accepted silently, but the bracket after x belongs to the word and is
  // reported with it.
  EXPECT_EQ(errors_of("urls:[\"abc,x]"), "Unexpected \"abc\" token.\nUnexpected \"x]\" token.\n");
}

struct TokenCase {
  const char *text;
  const char *classes;  // one hex class per token, space separated
};

// Classes combine bits: a value with no closing quote adds 0x400 to 0x4. With a newline after it,
// the quote alone is the token, so "a, newline, b gives 404 2 80 2; with none, "abc is one token
// of four bytes. urlsX is two tokens, not one word.
const TokenCase kTokenCases[] = {
    {" \t\r\n,", "40 80 10"},
    {"\"'\"", "4"},
    {"urlsX", "10 2"},
    {"[]{}:", "10 10 10 10 10"},
    {"word-1?", "2"},
    {"12.5e -3 .5", "1 40 1 40 1"},
    {"'a',", "104 10"},
    {"'a'", "1104"},
    {"\"abc", "1404"},
    {"\"a\nb", "404 2 80 2"},
    {"~$%{", "2 10"},
    {"=", "800"},
};

TEST(KnownSearches, TokenClasses) {
  for (const TokenCase &c : kTokenCases) {
    ArenaMark scratch = scratch_begin();
    SearchTokenArray tokens = tokenize_known_searches(scratch.arena, string_from_cstring(c.text));
    std::string classes;
    // Offset at which the next token has to start. Together with the length check after the loop,
    // it shows that the tokens cover the text without gaps or overlaps.
    u64 covered = 0;
    for (u64 i = 0; i < tokens.count; ++i) {
      char hex[16];
      snprintf(hex, sizeof hex, "%s%x", i ? " " : "", tokens.tokens[i].token_class);
      classes += hex;
      EXPECT_EQ(tokens.tokens[i].start, covered) << c.text;
      covered = tokens.tokens[i].end;
    }
    EXPECT_EQ(covered, strlen(c.text)) << c.text;
    EXPECT_EQ(classes, c.classes) << c.text;
    scratch_end(scratch);
  }
}

TEST(KnownSearches, RandomBytesNeverBreakIt) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(7);
  const char alphabet[] = "urls:prefix,searchers[]{}\"' data_markers\nstart end types source_finders\\-.9aZ\xc3\xa9\x01";
  for (int round = 0; round < 400; ++round) {
    std::string text(random() % 400, '\0');
    // Odd rounds use any byte value, even rounds draw from the characters of the format. The
    // subtraction leaves out the literal's closing zero.
    for (char &c : text) c = round % 2 ? (char)random() : alphabet[random() % (sizeof alphabet - 1)];
    ArenaMark scratch = scratch_begin();
    String source = str_of(text);
    SearchTokenArray tokens = tokenize_known_searches(scratch.arena, source);
    u64 covered = 0;
    for (u64 i = 0; i < tokens.count; ++i) {
      ASSERT_EQ(tokens.tokens[i].start, covered);
      // An empty token would pass the start check above, so its length is tested separately.
      ASSERT_GT(tokens.tokens[i].end, tokens.tokens[i].start);
      covered = tokens.tokens[i].end;
    }
    ASSERT_EQ(covered, text.size());
    SourceFinderList finders = known_searches_from_text(scratch.arena, source);
    for (SourceFinder *f = finders.first; f; f = f->next) {
      for (StringNode *url = f->urls.first; url; url = url->next) ASSERT_LE(url->string.size, text.size());
    }
    scratch_end(scratch);
  }
}

TEST(KnownSearches, DeepNestingIsLinear) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "searchers:{";
  // No finder is open, so nothing is produced. Quadratic work, or a stack frame for each of the
  // 100000 levels, would show here as a very slow run or an overflow.
  EXPECT_EQ(interpret(text), "");
}

TEST(KnownSearches, MissingFileGivesEmptyList) {
  ArenaMark scratch = scratch_begin();
  std::string dir = make_temp_dir("searches") + "/";
  EXPECT_EQ(load_known_searches(scratch.arena, str_of(dir)).count, 0u);
  // The loader looks for exactly this spelling in the folder it is given. The second load finds
  // the file, so the first, empty answer was not remembered.
  write_text_file(dir + "kn_searchs.txt", kExample);
  EXPECT_EQ(load_known_searches(scratch.arena, str_of(dir)).count, 1u);
  scratch_end(scratch);
}

}  // namespace
