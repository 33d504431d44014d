// What a strict parse reports: each likely mistake of an author as a
// warning at the line and column of the mistake, in the order of the text
// together with the errors; and a parse that is not asked reports none and
// builds the same tree.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tree_dump.h"
#include "zet/metadata_values.h"

namespace {

// Builds the printed form of one warning: a level line, a token line with the message, then the
// place. Line and column count from 1, so warning("m", 2, 1) ends in "t.zet:2:1". The text is
// compared exactly, including the blank after "warning:".
std::string warning(const char *message, int line, int column) {
  return std::string("warning: \ntoken: ") + message + "\nt.zet:" + std::to_string(line) + ":" +
         std::to_string(column) + "\n";
}

// Starts from zeroed options, so warn_mistakes is the one setting that differs from a zeroed
// ParseOptions.
ParseOptions strict_options() {
  ParseOptions options = {};
  options.warn_mistakes = 1;
  return options;
}

// One source with the whole diagnostic text a strict parse must print. The field is a std::string
// because rows join several messages with +. An empty string demands silence, errors included.
struct MistakeCase {
  const char *what;
  const char *source;
  std::string diagnostics;  // with warn_mistakes
};

TEST(Mistakes, EachIsAWarningAtItsPlaceOnlyWhenAsked) {
  // Columns point at the offending part, not at the line: "creation_date:" is 14 bytes and a blank
  // follows, so its value is reported at column 16. For something written twice the place is the
  // second occurrence, while two references to one missing anchor give two warnings.
  const MistakeCase cases[] = {
      {"a misspelt header key, with the key it was meant to be", "``\ntitel: A page\n``\nBody\n",
       warning("Unknown header key \"titel\", did you mean title?", 2, 1)},
      {"a header key like no known one", "``\n  flavour: sweet\n``\n",
       warning("Unknown header key \"flavour\".", 2, 3)},
      {"keys match in any letter case", "``\nTITLE: A\nCreation_Date: 2024-01-31\n``\n", ""},
      {"a header line that is not written like a key", "``\nmy title: A\n``\n", ""},
      {"lines of other blocks are text", "Head\n  text\n  ``\n  Note: this\n  ``\n", ""},
      {"a date that is no date", "``\ncreation_date: 2024-13-45\n``\n",
       warning("\"2024-13-45\" is not a real date.", 2, 16)},
      {"a day the month does not have", "``\nlast_modification_date: 2023/2/29\n``\n",
       warning("\"2023/2/29\" is not a real date.", 2, 25)},
      {"real dates", "``\ncreation_date: 2024-02-29\nlast_modification_date: 2024.1.5\n``\n", ""},
      {"an output path without quotes", "``\noutput_path: blog/a.html\n``\n",
       warning("output_path value is not a quoted path: no page is written.", 2, 14)},
      {"an output path that is no page", "``\noutput_path: \"blog/a.htm\" \"b.html\"\n``\n",
       warning("output_path \"blog/a.htm\" does not end in \".html\": no page is written.", 2, 14)},
      {"a header never closed, at the line that opens it", "``\ntitle: A\nBody\n  text\n",
       warning("Header is not closed before the body.", 1, 1)},
      {"another block never closed is no header", "Head\n  text\n  ``\n  Details\n", ""},
      {"a footnote reference without its footnote", "Text word[*2] more\n[*1] the first\n",
       warning("No footnote [*2] for this reference.", 1, 10)},
      {"a reference to a missing anchor", "See [#4] here and [#4](there)\n",
       warning("No anchor [#4]_ for this reference.", 1, 5) + warning("No anchor [#4]_ for this reference.", 1, 19)},
      {"a footnote written twice", "A[*1]\n[*1] one\n[*1] two\n", warning("Footnote [*1] is written twice.", 3, 1)},
      {"an anchor set twice", "a word[#1]_ and word[#1]_\nsee [#1]\n", warning("Anchor [#1]_ is set twice.", 1, 21)},
      {"footnotes, anchors and their references in order", "A word[*1] and x[#2]_ see [#2]\n[*1] note\n", ""},
      {"warnings and errors in the order of the text",
       "``\ntitel: A\n``\nText ] here word[*3]\n",
       warning("Unknown header key \"titel\", did you mean title?", 2, 1) +
           "error: \ntoken: Unexpected \"]\" token.\nt.zet:4:6\n" +
           warning("No footnote [*3] for this reference.", 4, 17)},
  };
  ParseOptions strict = strict_options();
  for (const MistakeCase &c : cases) {
    // Both parses read the same source, so any difference between them comes from the strict
    // option alone.
    ParsedDocument checked = parse_for_test(c.source, &strict);
    ParsedDocument plain = parse_for_test(c.source);
    EXPECT_EQ(checked.diagnostics, c.diagnostics) << c.what << "\n" << c.source;
    // Looks for the word "warning" instead of an empty string, because errors are reported without
    // strict too: the last row's unexpected "]" still shows up in the plain parse.
    EXPECT_EQ(plain.diagnostics.find("warning"), std::string::npos) << c.what;
    // A mistake may be reported but must not change how the text is read, so a misspelt key builds
    // the same nodes with and without the warning.
    EXPECT_EQ(plain.tree, checked.tree) << c.what;
  }
}

TEST(Mistakes, AWarningAloneLeavesTheDocumentOk) {
  ParseOptions strict = strict_options();
  // The same text is passed again to diag_format below, which needs it to turn the recorded places
  // into a line and column.
  String source = string_copy(test_arena(), S("``\ntitel: A\n``\n"));
  ParseResult result = parse_document_text(test_arena(), source, &strict);
  std::string printed = std_of(diag_format(test_arena(), DiagnosticThreeLines, S("t.zet"), source, &result.diagnostics));
  // A misspelt key gives a warning and no error, so ok stays true and the highest level recorded
  // is DiagnosticWarning. A caller that tests ok therefore still accepts the document.
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.diagnostics.max_level, DiagnosticWarning);
  EXPECT_EQ(printed, warning("Unknown header key \"titel\", did you mean title?", 2, 1));
}

// A strict parse handed the language names a highlighting run knows
// reports a fence naming another, at the name, with the nearest known one;
// a parse without the names (or without strict) looks at no fence.
TEST(Mistakes, AFenceNamingAnUnknownLanguage) {
  const String languages[] = {S("c"), S("cpp"), S("python"), S("zet")};
  // The column is that of the name, past indentation, fence and blanks: "```  rust" has three
  // backticks and two blanks before it, so the warning stands at column 6. The "pyhton" row gets a
  // suggestion, while "cobol" is near no entry and gets the other message.
  const MistakeCase cases[] = {
      {"a misspelt language, with the one it was meant to be", "```pyhton\nx\n```\n",
       warning("Unknown code language \"pyhton\", did you mean python?", 1, 4)},
      {"a language like no known one", "Code\n  ```cobol\n  x\n  ```\n",
       warning("Unknown code language \"cobol\": its code is not highlighted.", 2, 6)},
      {"only the first word after the fence names the language", "```  rust {.x}\nx\n```\n",
       warning("Unknown code language \"rust\": its code is not highlighted.", 1, 6)},
      {"names match in any letter case", "```CPP\nx\n```\n```Zet\n```\n", ""},
      {"a fence without a language", "```\nx\n```\n", ""},
      {"an escaped fence opens no block", "\\```pyhton\n", ""},
  };
  ParseOptions strict = strict_options();
  strict.code_languages = languages;
  // The count travels beside the array and must match it; ARRAY_COUNT keeps the two in step when a
  // language is added.
  strict.code_language_count = ARRAY_COUNT(languages);
  // The two quiet option sets each lack one half of the condition: this one has the names without
  // strict, the other is strict without names. Neither may report a fence.
  ParseOptions names_only = {};
  names_only.code_languages = languages;
  names_only.code_language_count = ARRAY_COUNT(languages);
  ParseOptions strict_without_names = strict_options();
  for (const MistakeCase &c : cases) {
    ParsedDocument checked = parse_for_test(c.source, &strict);
    EXPECT_EQ(checked.diagnostics, c.diagnostics) << c.what << "\n" << c.source;
    for (const ParseOptions *quiet : {&names_only, &strict_without_names}) {
      ParsedDocument plain = parse_for_test(c.source, quiet);
      // Here the whole text must be empty, not just free of warnings, as none of these sources
      // holds an error.
      EXPECT_EQ(plain.diagnostics, "") << c.what;
      EXPECT_EQ(plain.tree, checked.tree) << c.what;
    }
  }
}

// The names of a category value, as the page and the feeds read them.
TEST(MetadataValues, CategoryNamesWithOrWithoutQuotes) {
  // The names are split at semicolons and quotes are dropped, but blanks stay: "notes" ; "food"
  // gives "notes " and " food". Empty pieces vanish, so a;;b; gives just a and b.
  struct Case {
    const char *line;
    std::vector<std::string> names;
  } cases[] = {
      {"category: \"notes;food\"", {"notes", "food"}},
      {"category: notes;food", {"notes", "food"}},
      {"category: notes", {"notes"}},
      {"category: #news", {"#news"}},
      {"category: notes; food and drink", {"notes", " food and drink"}},
      {"category: \"notes\" ; \"food\"", {"notes ", " food"}},
      {"category: a;;b;", {"a", "b"}},
  };
  for (const Case &c : cases) {
    // Wraps the line in a header block of its own, which makes the category keyword the first
    // child of document_context.
    ParsedDocument parsed = parse_for_test(std::string("``\n") + c.line + "\n``\n");
    const DocNode *keyword = parsed.result.document_context->first_child;
    // Stops here if the line was not read as a reserved key, since category_names would then be
    // given some other kind of node.
    ASSERT_EQ(keyword->kind, DocKind::ReservedContextKeyword) << c.line;
    StringList names = category_names(test_arena(), keyword);
    std::vector<std::string> got;
    for (StringNode *name = names.first; name; name = name->next) got.push_back(std_of(name->string));
    // Comparing whole vectors checks the order and the number of names as well as their text.
    EXPECT_EQ(got, c.names) << c.line;
  }
}

}  // namespace
