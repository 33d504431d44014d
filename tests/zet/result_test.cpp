// The parse result beside the tree: title, status, toc, the lists of
// headings, footnotes and links, output paths, diagnostics and their printed
// form, the mended faults, and the language flags of the parse options.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tree_dump.h"

namespace {

// Looks at direct children only, so words inside nested nodes such as inline code are left out.
// Blanks come from the SpaceAfter flag, which means a flagged last word leaves a trailing blank in
// the result.
std::string words_of(const DocNode *node) {
  std::string out;
  for (const DocNode *c = node->first_child; !node_is_nil(c); c = c->next) {
    if (c->kind != DocKind::Word) continue;
    out += std_of(c->text);
    if (c->flags & DocFlag::SpaceAfter) out += " ";
  }
  return out;
}

// Follows the references of the list, which end in a null pointer, and not the sibling links of
// the nodes, whose end is tested with node_is_nil.
std::vector<const DocNode *> nodes_of(const DocNodeList &list) {
  std::vector<const DocNode *> nodes;
  for (DocNodeRef *r = list.first; r; r = r->next) nodes.push_back(r->node);
  return nodes;
}

// Everything printf writes while f runs.
template <typename F>
std::string capture_stdout(F f) {
  // Text still buffered from before the call has to reach the real stdout first, or it would land
  // in the captured file.
  fflush(stdout);
  std::string path = make_temp_dir("zet_stdout") + "/out.txt";
  FILE *file = fopen(path.c_str(), "w+");
  // Keeps a second descriptor for the real stdout, since the dup2 below closes the one that
  // fileno(stdout) names. f has to return normally, or the lines that restore it are skipped.
  int saved = dup(fileno(stdout));
  dup2(fileno(file), fileno(stdout));
  f();
  // Has to run before stdout is restored: what f printed may still sit in the buffer and would
  // otherwise go to the real stdout and be missing from the result.
  fflush(stdout);
  dup2(saved, fileno(stdout));
  close(saved);
  fclose(file);
  return read_text_file(path);
}

// ===========================================================================
// Metadata: title, status, toc
// ===========================================================================

TEST(ParseResult, TitleIsTheFirstTitleKeyword) {
  // Both lines use the same key; the second must neither replace the first title nor be joined to
  // it.
  ParsedDocument parsed = parse_for_test("``\ntitle: First one\ntitle: Second\n``\nBody\n");
  ASSERT_FALSE(node_is_nil(parsed.result.title));
  EXPECT_EQ(words_of(parsed.result.title), "First one");
  ASSERT_TRUE(parsed.result.document_context);
  EXPECT_EQ(parsed.result.document_context, parsed.result.root->first_child);
  EXPECT_EQ(parsed.result.title->key_entry->number, (u32)KeyTitle);
  EXPECT_EQ(parsed.result.title->key_entry->value_flags, (u64)DocFlag::Bold);

  // Absence has two forms here: a missing title is a nil node, tested with node_is_nil, while a
  // missing document context is a plain null pointer.
  ParsedDocument plain = parse_for_test("Body\n");
  EXPECT_TRUE(node_is_nil(plain.result.title));
  EXPECT_EQ(plain.result.document_context, nullptr);
}

TEST(ParseResult, StatusAndTocAreTheFirstWordAfterTheColon) {
  struct Case {
    const char *header_line;
    const char *status;
    const char *toc;
  };
  // The key matches in either case and only as a whole, so "statuses" sets nothing. The value
  // keeps its case and its quotes and stops at the first blank: "published later" gives
  // "published". A missing key and a key without a value both give an empty string.
  const Case cases[] = {
      {"status: draft", "draft", ""},
      {"status:draft", "draft", ""},  // no blank needed
      {"status:   published later", "published", ""},
      {"STATUS: Draft", "Draft", ""},
      {"status:", "", ""},
      {"status: \"draft\"", "\"draft\"", ""},
      {"toc: none", "", "none"},
      {"Toc:NONE", "", "NONE"},
      {"statuses: draft", "", ""},
  };
  for (const Case &c : cases) {
    ParsedDocument parsed = parse_for_test(std::string("``\n") + c.header_line + "\n``\n");
    EXPECT_EQ(std_of(parsed.result.status), c.status) << c.header_line;
    EXPECT_EQ(std_of(parsed.result.toc), c.toc) << c.header_line;
  }
}

TEST(ParseResult, EveryMetadataKeyIsKnown) {
  const char *keys[] = {"author",   "author_link", "output_path", "creation_date", "last_modification_date",
                        "remark",   "includes",    "title",       "status",        "excerpt",
                        "summary",  "toc",         "category"};
  // Runs parallel to keys, so an entry added to one needs its partner at the same index in the
  // other, and the 13 in the loop below has to follow. The numbers do not follow the order of the
  // keys: title stands eighth and has number 1.
  const u32 numbers[] = {2, 3, 4, 5, 7, 8, 6, 1, 12, 9, 10, 13, 11};
  std::string source = "``\n";
  for (const char *key : keys) source += std::string(key) + ": v\n";
  source += "``\n";
  ParsedDocument parsed = parse_for_test(source);
  const DocNode *keyword = parsed.result.document_context->first_child;
  for (size_t i = 0; i < 13; ++i, keyword = keyword->next) {
    // Stops the test at a node of another kind before key_entry is read from it. The source has
    // one key on each line, so the siblings come in the order of keys.
    ASSERT_EQ(keyword->kind, (u32)DocKind::ReservedContextKeyword) << keys[i];
    EXPECT_EQ(std_of(keyword->text), keys[i]);
    EXPECT_EQ(keyword->key_entry->number, numbers[i]) << keys[i];
    EXPECT_NE(keyword->key_entry, &g_metadata_keys[i]);  // each node has its own copy
  }
  EXPECT_EQ(parsed.diagnostics, "");
}

TEST(ParseResult, OutputPathsAreResolvedUnderTheSite) {
  ParseOptions options = {};
  // The relative path is placed under html in this root, giving /srv/site/html/blog/a.html; the
  // path that already starts with /srv/site/html stays as it is.
  options.site_root = S("/srv/site/");
  ParsedDocument parsed =
      parse_for_test("``\noutput_path: \"blog/a.html\" \"/srv/site/html/b.html\"\n``\n", &options);
  std::vector<std::string> paths;
  for (StringNode *n = parsed.result.output_paths.first; n; n = n->next) paths.push_back(std_of(n->string));
  EXPECT_EQ(paths, (std::vector<std::string>{"/srv/site/html/blog/a.html", "/srv/site/html/b.html"}));
  // The quoted paths look like links in the source, but as values of output_path they must not be
  // counted among the links of the document.
  EXPECT_EQ(parsed.result.local_links.count, 0u);
}

// ===========================================================================
// Lists of headings, footnotes, anchors and links
// ===========================================================================

TEST(ParseResult, HeadingCopiesInDocumentOrder) {
  // Level is half the indent: no blanks give 0, four blanks give 2. The line indented by two
  // blanks is a paragraph and is not listed.
  ParsedDocument parsed = parse_for_test("One two\n  para\n    Sub _x_\n``\nin block\n``\nLast");
  std::vector<std::string> headings;
  for (const DocNode *h : nodes_of(parsed.result.headings)) {
    // The listed nodes are copies that hang in no tree, so code that walks up from them finds a
    // nil parent at once.
    EXPECT_TRUE(node_is_nil(h->parent));
    headings.push_back(std::to_string(h->level) + ":" + words_of(h));
  }
  // The last line has no line end, and headings inside a block are not listed.
  EXPECT_EQ(headings, (std::vector<std::string>{"0:One two", "2:Sub _x_"}));
}

TEST(ParseResult, FootnotesAndInternalLinks) {
  // Only the lines that open with [*1] and [*2] are footnotes; the [*1] after "Text" is a
  // reference and adds nothing to the list, which is why two are expected and not three.
  ParsedDocument parsed = parse_for_test("Text[*1] here[#4]_\n[*1] The note\n[*2] Other\n");
  std::vector<const DocNode *> notes = nodes_of(parsed.result.footnotes);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0]->kind, (u32)DocKind::FootNote);
  // For footnotes and anchors, level carries the number in the brackets and not a depth: [*1]
  // gives 1 and [#4] gives 4.
  EXPECT_EQ(notes[0]->level, 1);
  EXPECT_EQ(words_of(notes[0]), "The note");
  EXPECT_EQ(notes[1]->level, 2);
  EXPECT_TRUE(node_is_nil(notes[0]->parent));
  std::vector<const DocNode *> anchors = nodes_of(parsed.result.internal_links);
  ASSERT_EQ(anchors.size(), 1u);
  EXPECT_EQ(anchors[0]->level, 4);
  EXPECT_EQ(std_of(anchors[0]->first_child->text), "here");
  // The word before [#4]_ becomes the first child of the anchor node and is itself flagged.
  EXPECT_TRUE(anchors[0]->first_child->flags & DocFlag::HasAnchor);
}

TEST(ParseResult, LinkListsAndLinkTexts) {
  ParsedDocument parsed = parse_for_test("a \"https://x.org/p\" \"/local.png\" _\"/img.png\"\n");
  std::vector<const DocNode *> remote = nodes_of(parsed.result.remote_links);
  std::vector<const DocNode *> local = nodes_of(parsed.result.local_links);
  ASSERT_EQ(remote.size(), 1u);
  // The sizes are asserted before the indexing below, because reading past the end of a vector
  // would be undefined. The underscored image counts as a local link too, after /local.png.
  ASSERT_EQ(local.size(), 2u);
  EXPECT_EQ(std_of(remote[0]->text), "https://x.org/p");
  EXPECT_EQ(std_of(remote[0]->source_text), "\"https://x.org/p\"");
  EXPECT_EQ(std_of(local[1]->text), "/img.png");
  // For an underscored link source_text holds just the underscore, not the quoted path as for the
  // remote link above.
  EXPECT_EQ(std_of(local[1]->source_text), "_");
  EXPECT_TRUE(local[1]->flags & DocFlag::LinkUnderscored);
}

// ===========================================================================
// Diagnostics of the parse and their printed form
// ===========================================================================

TEST(Diagnostics, UnexpectedTokensWithLinesAndColumns) {
  struct Case {
    const char *source;
    const char *printed;
  };
  // Lines and columns count from 1, and a column is one byte: in "\tb\t]" each tab counts once, so
  // the bracket stands at 4. "\r\n" ends one line, not two. The escaped pipe brings no error, so
  // that case expects one message for two pipes. Of the 20 equal bytes only a first part is
  // quoted, followed by the full length.
  const Case cases[] = {
      {"a ] b\n  c }~ d",
       "error: \ntoken: Unexpected \"]\" token.\nt.zet:1:3\n"
       "error: \ntoken: Unexpected \"}~\" token.\nt.zet:2:5\n"},
      {"]", "error: \ntoken: Unexpected \"]\" token.\nt.zet:1:1\n"},
      {"a\r\n  b ]\r\nc ]", "error: \ntoken: Unexpected \"]\" token.\nt.zet:2:5\n"
                             "error: \ntoken: Unexpected \"]\" token.\nt.zet:3:3\n"},
      {"a\n\tb\t]", "error: \ntoken: Unexpected \"]\" token.\nt.zet:2:4\n"},
      {"a | b \\| c", "error: \ntoken: Unexpected \"|\" token.\nt.zet:1:3\n"},
      {"text ``` more", "error: \ntoken: Unexpected \"```\" token.\nt.zet:1:6\n"},
      {"x --- y", "error: \ntoken: Unexpected \"---\" token.\nt.zet:1:3\n"},
      // A run of one stray byte is one token; a long run is quoted shortened.
      {"a \x01\x01\x01 b", "error: \ntoken: Unexpected \"\x01\x01\x01\" token.\nt.zet:1:3\n"},
      {"\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02",
       "error: \ntoken: Unexpected \"\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02... (20 bytes)\" "
       "token.\nt.zet:1:1\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(parse_for_test(c.source).diagnostics, c.printed) << c.source;
}

// The driver prints nothing: the program prints the diagnostics it returns.
TEST(Diagnostics, TheDriverReturnsAndUnexpectedTokensLeaveTheDocumentOk) {
  String source = S("a ] b\n");
  ParseResult result = {};
  // The lambda captures by reference, so the result outlives the call while capture_stdout returns
  // what was printed.
  std::string printed = capture_stdout([&] { result = parse_document_text(test_arena(), source, nullptr); });
  EXPECT_EQ(printed, "");
  // The path first appears here: the parse was given no file name, so one result can be printed
  // under whatever path the caller has. The source is passed again along with it.
  EXPECT_EQ(std_of(diag_format(test_arena(), DiagnosticThreeLines, S("dir/d.zet"), source, &result.diagnostics)),
            "error: \ntoken: Unexpected \"]\" token.\ndir/d.zet:1:3\n");
  // An unexpected token is counted as a diagnostic but does not clear ok; callers that care about
  // mistakes have to look at both.
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.diagnostics.count, 1u);

  // Empty text is the case that does fail, and its root is a null pointer, so ok has to be checked
  // before the tree is walked.
  ParseResult empty = parse_document_text(test_arena(), String{}, nullptr);
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.root, nullptr);
}

// ===========================================================================
// Mended faults
// ===========================================================================

TEST(MendedFaults, NonAsciiWordsAreNotCutIntoStrayBytes) {
  // C3 A9 and C3 AF are two-byte UTF-8 letters and E2 82 AC is a three-byte sign; each has to stay
  // whole inside its word. When editing such literals, mind that a hex escape takes in the hex
  // digits that follow it, so a letter from a to f needs a split string.
  ParsedDocument parsed = parse_for_test("Caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC\n");
  EXPECT_EQ(parsed.tree,
            "Heading\n"
            "  Word 'Caf\xC3\xA9'+\n"
            "  Word 'na\xC3\xAFve'+\n"
            "  Word '\xE2\x82\xAC'\n");
  EXPECT_EQ(parsed.diagnostics, "");
  // A continuation byte that follows no letter is still reported.
  EXPECT_EQ(parse_for_test("a \xA9").diagnostics, "error: \ntoken: Unexpected \"\xA9\" token.\nt.zet:1:3\n");
}

TEST(MendedFaults, AStrayBracketOrPipeIsReportedOnceAndSkipped) {
  ParsedDocument bracket = parse_for_test("open [ bracket\nnext line\n[ at start\n");
  // The bracket leaves no node, and the words on both sides stay in one heading. An opener without
  // a close must not swallow the following line either, so "next line" is a heading of its own.
  EXPECT_EQ(bracket.tree,
            "Heading\n"
            "  Word 'open'+\n"
            "  Word 'bracket'\n"
            "Heading\n"
            "  Word 'next'+\n"
            "  Word 'line'\n"
            "Heading\n"
            "  Word 'at'+\n"
            "  Word 'start'\n");
  EXPECT_EQ(bracket.diagnostics,
            "error: \ntoken: Unexpected \"[\" token.\nt.zet:1:6\n"
            "error: \ntoken: Unexpected \"[\" token.\nt.zet:3:1\n");

  // A pipe at the start of a line could open a table. When none follows, the rest of the line has
  // to be read as ordinary words.
  ParsedDocument pipe = parse_for_test("| not a table\nnext\n");
  EXPECT_EQ(pipe.tree,
            "Heading\n"
            "  Word 'not'+\n"
            "  Word 'a'+\n"
            "  Word 'table'\n"
            "Heading\n"
            "  Word 'next'\n");
  EXPECT_EQ(pipe.diagnostics, "error: \ntoken: Unexpected \"|\" token.\nt.zet:1:1\n");
}

TEST(MendedFaults, ManyStrayBracketsEachGiveOneError) {
  ParsedDocument parsed = parse_for_test("[[[ x\n");
  // Three brackets are three tokens with one error each, unlike a run of one stray byte, which is
  // a single token.
  EXPECT_EQ(parsed.result.diagnostics.count, 3u);
  EXPECT_EQ(parsed.tree, "Heading\n  Word 'x'\n");
}

// ===========================================================================
// The first look: the header alone when nothing later can add to it
// ===========================================================================

std::string joined(const StringList &list) {
  // The semicolon after each path keeps different lists apart: "a" and "b" give "a;b;", while the
  // single path "ab" gives "ab;".
  std::string out;
  for (StringNode *n = list.first; n; n = n->next) out += std_of(n->string) + ";";
  return out;
}

// What the first look reads agrees with the whole parse, whether the header
// alone was parsed or the whole document had to be.
TEST(FirstLook, TheHeaderAloneGivesWhatTheWholeParseGives) {
  // Each false case has a reason why the short parse cannot save work: the header is the whole
  // text, something later can add a path or a title, the header holds a value or line that needs
  // the full parse, or no header stands at the start.
  struct Case {
    const char *what;
    const char *source;
    bool less_work;  // the header alone was parsed, and something was left
  } cases[] = {
      {"plain header", "``\ntitle: A b\nstatus: draft\noutput_path: \"a.html\"\n``\nHeading\n  text `x` ``y``\n", true},
      {"the header is the whole text", "``\ntitle: A\noutput_path: \"a.html\"\n``", false},
      {"a later block names a second output", "``\ntitle: A\n``\nH\n``\noutput_path: \"b.html\"\n``\n", false},
      {"a later inline context names the title", "``\nstatus: x\n``\nH\n  see ``Title : B`` here\n", false},
      {"a value with inline code", "``\ntitle: `A`\n``\nH\n", false},
      {"a value with an unclosed quote", "``\ntitle: \"A\n``\nH \"x\"\n", false},
      {"a line that is no key", "``\ntitle: A\nsome text\n``\nH\n", false},
      {"no header at the start", "H\n``\ntitle: A\n``\n", false},
  };
  ParseOptions options = {};
  options.site_root = S("/srv/site/");
  for (const Case &c : cases) {
    String source = string_from_cstring(c.source);
    // Both parses get the same source and options, so a difference in the results can come only
    // from the way they read the text.
    ParseResult whole = parse_document_text(test_arena(), source, &options);
    ParseResult first = parse_document_header(test_arena(), source, &options);
    EXPECT_EQ(joined(first.output_paths), joined(whole.output_paths)) << c.what;
    EXPECT_EQ(std_of(first.status), std_of(whole.status)) << c.what;
    EXPECT_EQ(node_is_nil(first.title) ? "" : dump_node(first.title, 0),
              node_is_nil(whole.title) ? "" : dump_node(whole.title, 0)) << c.what;
    // Has to stop the test on a mismatch: the block below checks only the context of the whole
    // parse for null and then dumps both.
    ASSERT_EQ(first.document_context == nullptr, whole.document_context == nullptr) << c.what;
    if (whole.document_context) {
      EXPECT_EQ(dump_node(first.document_context, 0), dump_node(whole.document_context, 0)) << c.what;
    }
    // Equal results cannot show which way was taken, so the step counts decide. With less_work
    // false, the first look must have taken at least as many steps as the whole parse.
    EXPECT_EQ(first.work.steps < whole.work.steps, c.less_work) << c.what;
  }
}

// ===========================================================================
// The language flags of the parse options
// ===========================================================================

TEST(ParseOptions, EachFlagChangesItsOwnBehaviourAlone) {
  // Holds something for each flag to act on: a toc key, angle brackets in inline code, and a body
  // that the added lists can follow.
  const char *source = "``\ntoc: none\n``\nx `a<b>`\n";
  struct Case {
    const char *name;
    // A pointer to member lets one loop set a different flag for each case. Null stands for the
    // baseline with no flag set, and has to be tested before use.
    b32 ParseOptions::*flag;
    const char *toc;
    const char *angle;
    bool lists;
  };
  const Case cases[] = {
      {"none", nullptr, "none", "&lt;", false},
      {"ignore_toc_key", &ParseOptions::ignore_toc_key, "", "&lt;", false},
      {"keep_angles_in_code", &ParseOptions::keep_angles_in_code, "none", "<", false},
      {"add_toc_and_footnote_lists", &ParseOptions::add_toc_and_footnote_lists, "none", "&lt;", true},
  };
  for (const Case &c : cases) {
    ParseOptions options = {};
    if (c.flag) options.*c.flag = 1;
    ParsedDocument parsed = parse_for_test(source, &options);
    EXPECT_EQ(std_of(parsed.result.toc), c.toc) << c.name;
    // Searches the dump for the whole quoted word, so "<" cannot match inside "&lt;" and the two
    // forms stay distinct.
    EXPECT_NE(parsed.tree.find("Word '" + std::string(c.angle) + "'"), std::string::npos) << c.name << parsed.tree;
    EXPECT_EQ(!node_is_nil(parsed.result.toc_node), c.lists) << c.name;
    EXPECT_EQ(!node_is_nil(parsed.result.footnote_list), c.lists) << c.name;
  }
}

ParseOptions zetpress_flags() {
  // The empty initialiser clears the other options, so site_root and warn_mistakes stay unset. The
  // linear-work test sets the same three flags in its own code and does not follow a change made
  // here.
  ParseOptions options = {};
  options.ignore_toc_key = 1;
  options.keep_angles_in_code = 1;
  options.add_toc_and_footnote_lists = 1;
  return options;
}

TEST(ParseOptions, ZetpressFormNoTocKeyAnglesKeptAndListsAdded) {
  ParseOptions options = zetpress_flags();
  ParsedDocument parsed = parse_for_test("``\ntoc: none\nstatus: draft\n``\nx `a<b>`\n", &options);
  EXPECT_EQ(std_of(parsed.result.toc), "");
  EXPECT_EQ(std_of(parsed.result.status), "draft");
  // The ignored toc line is not dropped: it becomes a heading inside the context, with the colon
  // as a word of its own, while status is still a keyword. In the TOC copy the inline code is
  // flattened into plain words, and the blank after x is part of the text, not a flag.
  EXPECT_EQ(parsed.tree,
            "ContextDocument {ContextBlock}\n"
            "  Heading {InContext}\n"
            "    Word 'toc'\n"
            "    Word {Punctuation} ':'+\n"
            "    Word 'none'\n"
            "  ReservedContextKeyword 'status'\n"
            "    Word 'draft'\n"
            "Heading\n"
            "  Word 'x'+\n"
            "  UnformatedText\n"
            "    Word 'a'\n"
            "    Word '<'\n"
            "    Word 'b'\n"
            "    Word '>'\n"
            "TOC\n"
            "  Heading\n"
            "    Word 'x '\n"
            "    Word 'a'\n"
            "    Word '<'\n"
            "    Word 'b'\n"
            "    Word '>'\n"
            "FootnoteList\n");
}

TEST(ParseOptions, OneTocAndOneFootnoteListPerDocument) {
  ParseOptions options = zetpress_flags();
  ParsedDocument parsed = parse_for_test("A\n    B\n[*1] note\n", &options);
  // The order is fixed: document content first, then the TOC, then the footnote list as the last
  // child of the root.
  EXPECT_EQ(parsed.result.toc_node, parsed.result.root->last_child->prev);
  EXPECT_EQ(parsed.result.footnote_list, parsed.result.root->last_child);
  // B is nested under A in the body but stands beside it in the TOC, where only its level of 2
  // tells the depth. The note appears under the footnote list and not in the body.
  EXPECT_EQ(parsed.tree,
            "Heading\n"
            "  Word 'A'\n"
            "  Heading L2\n"
            "    Word 'B'\n"
            "TOC\n"
            "  Heading\n"
            "    Word 'A'\n"
            "  Heading L2\n"
            "    Word 'B'\n"
            "FootnoteList\n"
            "  FootNote L1\n"
            "    Word 'note'\n");
  // Without options neither list is built, and both fields hold nil nodes, not null pointers.
  ParsedDocument current = parse_for_test("A\n");
  EXPECT_TRUE(node_is_nil(current.result.toc_node));
  EXPECT_TRUE(node_is_nil(current.result.footnote_list));
}

}  // namespace
