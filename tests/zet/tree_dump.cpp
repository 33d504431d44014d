/*
 * Turns a parsed document tree into plain text that tests can compare. The source is copied into
 * one shared arena, lexed, parsed and dumped, and its diagnostics are formatted against the same
 * text. The dump walks the tree depth first, a parent's line before its children's, with the flag
 * table supplying the names.
 */
#include "tree_dump.h"

#include <sstream>

#include "tests/support/test_support.h"

namespace {

struct FlagName {
  u64 flag;
  const char *name;
};

// The order here is the order names appear in a dump, so moving an entry changes the text that
// tests compare. A set bit without an entry is dropped silently.
const FlagName kFlagNames[] = {
    {DocFlag::SpaceBefore, "SpaceBefore"},
    {DocFlag::SingleQuoted, "SingleQuoted"},
    {DocFlag::DoubleQuoted, "DoubleQuoted"},
    {DocFlag::Numeric, "Numeric"},
    {DocFlag::Quoted, "Quoted"},
    {DocFlag::Punctuation, "Punctuation"},
    {DocFlag::LinkRemote, "LinkRemote"},
    {DocFlag::LinkLocal, "LinkLocal"},
    {DocFlag::LinkBroken, "LinkBroken"},
    {DocFlag::StrongOpen, "StrongOpen"},
    {DocFlag::StrongClose, "StrongClose"},
    {DocFlag::EmphasisOpen, "EmphasisOpen"},
    {DocFlag::EmphasisClose, "EmphasisClose"},
    {DocFlag::Bold, "Bold"},
    {DocFlag::Emphasised, "Emphasised"},
    {DocFlag::ContextBlock, "ContextBlock"},
    {DocFlag::ContextInline, "ContextInline"},
    {DocFlag::ContextString, "ContextString"},
    {DocFlag::ListAlpha, "ListAlpha"},
    {DocFlag::LinkUnderscored, "LinkUnderscored"},
    {DocFlag::ListNumbered, "ListNumbered"},
    {DocFlag::ListNested, "ListNested"},
    {DocFlag::ListDot, "ListDot"},
    {DocFlag::ListInline, "ListInline"},
    {DocFlag::HeaderDash, "HeaderDash"},
    {DocFlag::TableMultiColumn, "TableMultiColumn"},
    {DocFlag::HasAnchor, "HasAnchor"},
    {DocFlag::InContext, "InContext"},
    {DocFlag::TableNested, "TableNested"},
    {DocFlag::Ticked, "Ticked"},
};

// Keeps each node on one dump line. Quotes and backslashes pass through unchanged, so a backslash
// followed by n in the text looks the same as a line break.
std::string escaped(String s) {
  std::string out;
  for (u64 i = 0; i < s.size; ++i) {
    char c = (char)s.data[i];
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out;
}

void dump_into(std::ostringstream &out, const DocNode *node, int depth) {
  out << dump_node(node, depth) << "\n";
  for (const DocNode *child = node->first_child; !node_is_nil(child); child = child->next) {
    dump_into(out, child, depth + 1);
  }
}

}  // namespace

// With StrongOpen and Bold set the result is "StrongOpen|Bold"; with no listed flag set it is
// empty, and dump_node then leaves out the braces.
std::string flag_names(u64 flags) {
  std::string names;
  for (const FlagName &f : kFlagNames) {
    if (!(flags & f.flag)) continue;
    if (!names.empty()) names += "|";
    names += f.name;
  }
  return names;
}

std::string dump_node(const DocNode *node, int depth) {
  // depth must not be negative: it becomes an unsigned string length.
  std::string line(depth * 2, ' ');
  line += std_of(node_kind_name(node->kind));
  if (node->level) line += " L" + std::to_string(node->level);
  std::string flags = flag_names(node->flags);
  if (!flags.empty()) line += " {" + flags + "}";
  if (node->text.size) line += " '" + escaped(node->text) + "'";
  if (node->flags & DocFlag::SpaceAfter) line += "+";
  return line;
}

std::string dump_tree(const DocNode *root) {
  std::ostringstream out;
  if (node_is_nil(root)) return "";
  for (const DocNode *child = root->first_child; !node_is_nil(child); child = child->next) dump_into(out, child, 0);
  return out.str();
}

// Created on the first call and shared by every later one. Nothing here releases it, so parse
// results stay usable after parse_for_test returns.
Arena *test_arena() {
  static Arena *arena = arena_create_sized(GB(16), MB(1));
  return arena;
}

ParsedDocument parse_for_test(const std::string &source, const ParseOptions *options) {
  ParsedDocument parsed;
  // The copy lets source be a temporary: whatever still refers to the text points into the arena.
  String text = string_copy(test_arena(), str_of(source));
  TokenArray tokens = lex_document(test_arena(), text);
  parsed.result = parse_document(test_arena(), text, tokens, options);
  parsed.tree = dump_tree(parsed.result.root);
  parsed.diagnostics = std_of(diag_format(test_arena(), DiagnosticThreeLines, S("t.zet"), text, &parsed.result.diagnostics));
  return parsed;
}

std::string first_difference(const std::string &expected, const std::string &actual) {
  std::istringstream a(expected), b(actual);
  std::string la, lb;
  int line = 1;
  for (;; ++line) {
    bool ga = (bool)std::getline(a, la), gb = (bool)std::getline(b, lb);
    if (!ga && !gb) return "no difference";
    if (!ga) la = "<end>";
    if (!gb) lb = "<end>";
    if (la != lb) return "line " + std::to_string(line) + ": expected [" + la + "] got [" + lb + "]";
  }
}
