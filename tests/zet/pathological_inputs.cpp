/*
 * Turns repetition counts into texts for the growth test. Most generators hand a fixed piece to
 * repeat; those whose piece depends on the index run their own loop. The table at the end pairs a
 * label and a generator with a base count, and the test walks it by index, calling the generator
 * with that count and with eight times it. Output length must stay close to proportional to the
 * count, because the test requires the larger text to be more than seven times the smaller.
 */
#include "tests/zet/pathological_inputs.h"

namespace {

std::string repeat(const std::string &piece, uint64_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (uint64_t i = 0; i < count; ++i) out += piece;
  return out;
}

std::string nested_quote_line(uint64_t n) { return repeat("> ", n) + "text\n"; }

std::string indented_quotes(uint64_t n) {
  std::string out;
  // The indent starts over after 128 lines and so stays within 254 blanks; without the modulo the
  // text itself would grow with the square of n. As it is, 250 lines give 34518 bytes and 2000
  // lines give 278160, about eight times as much.
  for (uint64_t i = 0; i < n; ++i) out += std::string(2 * (i % 128), ' ') + "> quoted line\n";
  return out;
}

std::string open_brackets(uint64_t n) { return repeat("[", n); }
std::string footnote_openers(uint64_t n) { return repeat("[*1 ", n); }
std::string anchor_openers(uint64_t n) { return "x" + repeat("[#1 ", n); }
std::string single_line_words(uint64_t n) { return repeat("word ", n) + "\n"; }

std::string single_line_mixed(uint64_t n) {
  return repeat("w _s_ `c<d` [x] \"https://a.b/c\"(d) \"/p.png\" __e__ 1. i 2. j. a\\|b ~{t}~ ", n) + "\n";
}

std::string header_with_parts(uint64_t n) { return "``\n" + repeat("k ``a|b|c:d``", n) + "\n``\n"; }
std::string single_line_table_row(uint64_t n) { return "|---|\n" + repeat("| c ", n) + "|\n"; }

std::string numbered_items(uint64_t n) {
  std::string out;
  // Longer numbers make the text grow a little faster than n: 3000 items take 31893 bytes and
  // 24000 take 276894, a factor of about 8.7. The test compares work with bytes, not with n, so
  // this does no harm.
  for (uint64_t i = 0; i < n; ++i) out += std::to_string(i + 1) + ". item\n";
  return out;
}

std::string nested_items(uint64_t n) {
  std::string out;
  // After an indent of 126 blanks the next item is back at column zero, so 63 steps of nesting end
  // at once.
  for (uint64_t i = 0; i < n; ++i) out += std::string(2 * (i % 64), ' ') + "1. item\n";
  return out;
}

std::string inline_items(uint64_t n) {
  std::string out = "Steps";
  // Numbers run from 1 to 100 and start over: i = 99 gives 100, i = 100 gives 1.
  for (uint64_t i = 0; i < n; ++i) out += " " + std::to_string(i % 100 + 1) + ". step";
  return out + "\n";
}

std::string block_outline(uint64_t n) { return "``\n" + repeat("    heading\n      paragraph\n", n) + "``\n"; }

std::string many_rows(uint64_t n) {
  return "|-----------|\n| a   | b   |\n" + repeat("|-----------|\n| x   | y   |\n", n) + "|-----------|\n";
}

// Groups stand at every other pipe of the opening line; a row that ends at
// the last group's pipe passes every group's border in turn.
std::string many_column_groups(uint64_t n) {
  std::string opening = "|" + repeat("---|---|", n) + "\n";
  std::string row = "|" + repeat("   |   |", n);
  // Cuts off the last cell with its pipe: for n = 2 the 17 characters become 13 and end at the
  // fourth pipe. n must be at least 1, since for 0 the row is one character and the unsigned
  // subtraction wraps.
  row.resize(row.size() - 4);
  return opening + row + "\n" + row + "\n" + opening;
}

std::string unclosed_tags(uint64_t n) { return repeat("a ~{ b ", n) + "\n"; }
std::string unclosed_inline_code(uint64_t n) { return repeat("a ` b\n", n); }
std::string unclosed_code_fences(uint64_t n) { return repeat("```\ncode\n", n); }
std::string block_openers(uint64_t n) { return repeat("``\nkey: value\n", n); }
std::string unclosed_quotes(uint64_t n) { return repeat("a \" b ", n) + "\n"; }
std::string emphasis_markers(uint64_t n) { return repeat("_a __b _ __ ", n) + "\n"; }
std::string keys_without_colons(uint64_t n) { return "``\n" + repeat("title value\n", n) + "``\n"; }
std::string misspelt_keys(uint64_t n) { return "``\n" + repeat("titel: value\ncreation_date: 2024-13-45\n", n) + "``\n"; }
std::string one_long_key(uint64_t n) { return "``\n" + repeat("k", 16 * n) + ": value\n``\n"; }
std::string references_without_targets(uint64_t n) { return repeat("w[*1] x[#2]_ see [#3] ", n) + "\n"; }
std::string lists_ended_by_deeper_lines(uint64_t n) { return repeat("1. item\n    deeper line\n", n); }

}  // namespace

// The longer the piece, the smaller the count: 16000 times two bytes and 2000 times the 16 letters
// of one_long_key both come to about 32000 bytes.
const PathologicalPattern kPathologicalPatterns[] = {
    {"nested quote markers on one line", nested_quote_line, 16000},
    {"quotes indented deeper line by line", indented_quotes, 250},
    {"open brackets", open_brackets, 32000},
    {"[*1 footnote openers without a close", footnote_openers, 8000},
    {"[#1 reference openers without a close", anchor_openers, 8000},
    {"a single line of words", single_line_words, 6400},
    {"a single line of mixed markup", single_line_mixed, 450},
    {"a header line of inline blocks with pipes", header_with_parts, 2500},
    {"a table row of many cells on one line", single_line_table_row, 8000},
    {"numbered list items", numbered_items, 3000},
    {"list items nested and unnested", nested_items, 450},
    {"an inline list of many items", inline_items, 3500},
    {"headings and paragraphs in one context block", block_outline, 1000},
    {"table rows", many_rows, 1200},
    {"a table of many column groups", many_column_groups, 1300},
    {"embedded tag openers without a close", unclosed_tags, 4500},
    {"inline code openers without a close", unclosed_inline_code, 5300},
    {"code fences without a close", unclosed_code_fences, 3600},
    {"context block openers", block_openers, 2300},
    {"quotes without a close", unclosed_quotes, 5300},
    {"strong and emphasis markers", emphasis_markers, 2600},
    {"block lines that look like keys", keys_without_colons, 2700},
    {"header lines with misspelt keys and dates", misspelt_keys, 800},
    {"a header key of one long word", one_long_key, 2000},
    {"references without footnotes, anchors set again", references_without_targets, 1400},
    {"lists ended by deeper lines", lists_ended_by_deeper_lines, 1300},
};

// Taken from the array, so a new row is tested without another edit. The extern declarations in
// the header give both constants external linkage, which a namespace-scope const lacks by default.
const uint64_t kPathologicalPatternCount = sizeof kPathologicalPatterns / sizeof kPathologicalPatterns[0];
