// Code highlighting with the highlighter library of the build tree: its
// tokens cover the code they are given byte for byte in every language, the
// same on every call and from any thread; fence names find languages; the
// classes keep clear of the page's selectors and the kit colours them
// legibly; and a highlighted block is the plain block with spans around
// its tokens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <thread>
#include <vector>

#include "render_test_support.h"
#include "site/code_highlight.h"
#include "site/kit.h"
#include "site/presentation.h"

namespace {

// One highlighter for the whole test program, opened from the build tree
// as zetbuild opens it from beside itself.
CodeHighlighter *highlighter() {
  static CodeHighlighter *opened = code_highlighter_start(S(ZET_BUILD_DIR "/"));
  return opened;
}

std::vector<ZetCodeToken> tokens_of(const std::string &language, const std::string &code) {
  CodeTokens tokens = code_tokens(highlighter(), render_test_arena(), str_of(language), str_of(code));
  return std::vector<ZetCodeToken>(tokens.at, tokens.at + tokens.count);
}

bool same_tokens(const std::vector<ZetCodeToken> &a, const std::vector<ZetCodeToken> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].start != b[i].start || a[i].size != b[i].size || a[i].kind != b[i].kind) return false;
  }
  return true;
}

struct LanguageCase {
  const char *language;
  std::string code;
  u32 kind;  // a kind the code must show
};

// A C++ fence whose code holds what a page must keep exactly: "<" and "&",
// tabs, blank lines, CR LF, a character outside the basic plane, and bytes
// that are no UTF-8 (a lone continuation byte, a cut sequence at the end).
const std::string k_awkward_code =
    "#include <map>\n\n\tint a = b < c && d > e; // caf\xC3\xA9 \xF0\x9F\x98\x80\r\n\n\n"
    "\tchar s[] = \"\xFF\xFE\x80\";\t/* \xE6\x9D */\n\xC3";

const LanguageCase k_languages[] = {
    {"cpp", k_awkward_code, ZetCodeDirective},
    {"c", "int add(int a, int b) {\n  return a + b; /* sum */\n}\n", ZetCodeType},
    {"python", "def greet(name):\n    print(\"hello\", name)  # hi\n    return len(name)\n", ZetCodeKeyword},
    {"sql", "SELECT id, title FROM pages\n  WHERE folder = 'notes'\n  ORDER BY id;\n", ZetCodeKeyword},
    {"js", "const x = [1, 2];\nfunction f(a) { return `t${a}`; }\n", ZetCodeNumber},
    {"sh", "for f in *.txt; do\n  echo \"$f\" | grep -c x > /dev/null\ndone\n", ZetCodeString},
    {"rust", "fn main() {\n    let v: Vec<i32> = vec![1, 2];\n}\n", ZetCodeType},
    {"go", "package main\nimport \"fmt\"\nfunc main() { fmt.Println(1) }\n", ZetCodeKeyword},
    {"html", "<div class=\"box\"><span>a &amp; b</span></div>\n", ZetCodeString},
    {"css", ".box { color: #fff; margin: 0 1em; }\n", ZetCodeNumber},
    {"json", "{\"a\": [1, true, null], \"b\": \"x\"}", ZetCodeString},
    {"zet", "Heading\n  A _strong_ word, `code` and \"/a.html\"(a link).[*1]\n// hidden\n", ZetCodeComment},
    {"zet", "``\ntitle: Notes\n``\n```cpp\nint x;\n```\n  ~{<kbd>Ctrl</kbd>}~\n", ZetCodeKeyword},
};

TEST(CodeHighlight, TokensCoverTheCodeByteForByteInEveryLanguage) {
  for (const LanguageCase &c : k_languages) {
    std::vector<ZetCodeToken> tokens = tokens_of(c.language, c.code);
    ASSERT_FALSE(tokens.empty()) << c.language;
    std::string joined;
    u32 next = 0;
    bool kind_seen = false;
    for (const ZetCodeToken &token : tokens) {
      EXPECT_EQ(token.start, next) << c.language;
      EXPECT_GT(token.size, 0u) << c.language;
      EXPECT_LT(token.kind, (u32)ZetCodeKindCount) << c.language;
      joined += c.code.substr(token.start, token.size);
      next = token.start + token.size;
      kind_seen = kind_seen || token.kind == c.kind;
    }
    EXPECT_EQ(joined, c.code) << c.language;
    EXPECT_TRUE(kind_seen) << c.language << " shows no " << std_of(code_kind_class(c.kind));
    EXPECT_TRUE(same_tokens(tokens, tokens_of(c.language, c.code))) << c.language << ": a second call differs";
  }
}

TEST(CodeHighlight, FenceNamesFindLanguages) {
  const std::string code = "x = 1\n";
  for (const char *name : {"c++", "cpp", "CPP", "js", "py", "Python", "shell", "sh", "bash", "zet", "rs", "yml"}) {
    EXPECT_FALSE(tokens_of(name, "if (x) { y = \"z\"; }\n").empty()) << name;
  }
  for (const char *name : {"text", "txt", "plain", "pyhton", "c+", ""}) EXPECT_TRUE(tokens_of(name, code).empty()) << name;
  EXPECT_TRUE(tokens_of("cpp", "").empty());

  u64 count = 0;
  const String *names = code_language_names(highlighter(), &count);
  std::vector<std::string> listed;
  for (u64 i = 0; i < count; ++i) listed.push_back(std_of(names[i]));
  EXPECT_GT(count, 300u);
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
  EXPECT_TRUE(std::adjacent_find(listed.begin(), listed.end()) == listed.end());
  for (const std::string &name : listed) {
    EXPECT_TRUE(!name.empty() && name[0] >= 'a' && name[0] <= 'z' && name.find(' ') == std::string::npos) << name;
    for (char c : name) EXPECT_FALSE(c >= 'A' && c <= 'Z') << name;
  }
  for (const char *name : {"c++", "js", "py", "shell", "zet", "text"}) {
    EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), std::string(name))) << name;
  }
  EXPECT_FALSE(std::binary_search(listed.begin(), listed.end(), std::string("pyhton")));
}

// The stylesheet selects elements by a class prefix anywhere in the class
// ("[class*=\"wor\"]"): a token's class holding one would take its style.
TEST(CodeHighlight, ClassesHoldNoPrefixOfThePagesElements) {
  std::vector<std::string> classes;
  for (u32 kind = 1; kind < ZetCodeKindCount; ++kind) {
    std::string name = std_of(code_kind_class(kind));
    EXPECT_FALSE(name.empty()) << kind;
    EXPECT_EQ(std::count(classes.begin(), classes.end(), name), 0) << name;
    classes.push_back(name);
    for (const PresentationRow &row : g_presentation) {
      for (StringLiteral prefix : {row.prefix, row.earlier_prefix}) {
        if (prefix.size) {
          EXPECT_EQ(name.find(prefix.text), std::string::npos) << name << " holds " << prefix.text;
        }
      }
    }
  }
  EXPECT_TRUE(code_kind_class(ZetCodeNormal).size == 0);
}

double channel(int value) {
  double c = value / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const std::string &hex) {
  int r = std::stoi(hex.substr(1, 2), nullptr, 16), g = std::stoi(hex.substr(3, 2), nullptr, 16),
      b = std::stoi(hex.substr(5, 2), nullptr, 16);
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

double contrast(const std::string &a, const std::string &b) {
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The kit's code stylesheet colours every class, each at a contrast of at
// least 4.5:1 (WCAG AA) on the background code blocks have.
TEST(CodeHighlight, TheKitColoursEveryClassLegiblyOnTheBlockBackground) {
  const EmbeddedFile *file = kit_file(S("shared/css/code.css"));
  ASSERT_NE(file, nullptr);
  std::string css = std_of(embedded_bytes(*file));
  std::string block_style = presentation_row(DocKind::Block, 0)->style.text;
  std::smatch found;
  ASSERT_TRUE(std::regex_search(block_style, found, std::regex("background-color:(#[0-9a-f]{6})")));
  std::string background = found[1];
  for (u32 kind = 1; kind < ZetCodeKindCount; ++kind) {
    std::string name = std_of(code_kind_class(kind));
    ASSERT_TRUE(std::regex_search(css, found, std::regex("\\." + name + " \\{ color: (#[0-9a-f]{6});")))
        << name << " has no colour";
    EXPECT_GE(contrast(found[1], background), 4.5) << name << " " << found[1];
  }
}

TEST(CodeHighlight, WithoutTheLibraryCodeStaysPlainAndTheReasonIsGiven) {
  CodeHighlighter *missing = code_highlighter_start(S("/nonexistent/zet/"));
  String failure = {};
  EXPECT_FALSE(code_highlighter_ready(missing, &failure));
  EXPECT_NE(std_of(failure).find("libzet_highlight.so was found neither in /nonexistent/zet/"), std::string::npos)
      << std_of(failure);
  EXPECT_EQ(code_tokens(missing, render_test_arena(), S("cpp"), S("int x;\n")).count, 0u);
  u64 count = 1;
  code_language_names(missing, &count);
  EXPECT_EQ(count, 0u);
  code_highlighter_close(missing);
}

// Threads share one highlighter, each highlighting with an engine no other
// uses at the time, and get what one thread gets.
TEST(CodeHighlight, ThreadsHighlightAtOnceAndGetWhatOneThreadGets) {
  std::vector<std::vector<ZetCodeToken>> expected;
  for (const LanguageCase &c : k_languages) expected.push_back(tokens_of(c.language, c.code));
  std::vector<int> differences(2, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      Arena *arena = arena_create_sized(MB(64), KB(64));
      for (int round = 0; round < 20; ++round) {
        for (size_t i = 0; i < ARRAY_COUNT(k_languages); ++i) {
          const LanguageCase &c = k_languages[(i + t) % ARRAY_COUNT(k_languages)];
          CodeTokens tokens = code_tokens(highlighter(), arena, str_of(c.language), str_of(c.code));
          std::vector<ZetCodeToken> got(tokens.at, tokens.at + tokens.count);
          if (!same_tokens(got, expected[(i + t) % ARRAY_COUNT(k_languages)])) differences[t] += 1;
        }
        arena_pop_to(arena, 0);
      }
      arena_release(arena);
    });
  }
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(differences[0] + differences[1], 0);
}

// ---- Rendered blocks ----

std::string without_token_spans(const std::string &html) {
  return std::regex_replace(html, std::regex("<span class=\"hl-[a-z]+\" >([^<]*)</span>"), "$1");
}

std::string render_highlighted(const std::string &source) {
  test_page()->highlighter = highlighter();
  std::string html = render_zet(source);
  test_page()->highlighter = nullptr;
  return html;
}

TEST(HighlightedBlocks, AreThePlainBlocksWithSpansAroundTheirTokens) {
  struct Case {
    std::string source;
    bool highlighted;
  };
  const Case cases[] = {
      {"Code\n  ```cpp\n" + k_awkward_code + "\n  ```\nAfter\n  text\n", true},
      {"```python\ndef f(x):\n    return \"a\\\\tb\" if x else None\n```\n", true},
      {"```zet\nHeading\n  A \"quoted\" word and `code`.\n```\n", true},
      {"  ```c++ and more words\n  int x = 1 << 2;\n  ```\n", true},
      {"```pyhton\nprint(1)\n```\n", false},
      {"```text\nplain words\n```\n", false},
      {"```\nint x;\n```\n", false},
      {"```cpp\n```\nAfter\n", false},
      {"Quote\n  > a quote\n  ```sh\n  echo \"$HOME\" && ls\n  ```\n  1. an item\n", true},
  };
  use_site("/site/");
  for (const Case &c : cases) {
    std::string plain = render_zet(c.source);
    std::string highlighted = render_highlighted(c.source);
    EXPECT_EQ(without_token_spans(highlighted), plain) << c.source;
    EXPECT_EQ(highlighted != plain, c.highlighted) << c.source << "\n" << highlighted;
  }
}

}  // namespace
