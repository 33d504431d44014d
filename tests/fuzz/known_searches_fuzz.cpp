// The known-searches file through its three stages. The tokens must cover
// the text byte for byte in order, the tree must be linked both ways with
// every text inside the input, and the interpreted lists must hold the
// number of records they say.
#include "links/known_searches.h"
#include "tests/fuzz/fuzz_support.h"

static Arena *g_arena;

// Each token must start where the one before ended and hold at least one byte, so gaps and
// overlaps both fail. For empty text the array must be empty, since no token can end past 0 and
// still fit.
static void check_tokens(SearchTokenArray tokens, String text) {
  u64 at = 0;
  for (u64 i = 0; i < tokens.count; ++i) {
    FUZZ_REQUIRE(tokens.tokens[i].start == at && tokens.tokens[i].end > at && tokens.tokens[i].end <= text.size);
    at = tokens.tokens[i].end;
  }
  FUZZ_REQUIRE(at == text.size);
}

static void check_node_links(const SearchNode *node, String text) {
  const SearchNode *previous = &g_search_nil;
  for (const SearchNode *child = node->first_child; !search_node_missing(child); child = child->next) {
    FUZZ_REQUIRE(child->parent == node);
    // The first child has no previous sibling, and two different pointers may both count as
    // missing, so equality alone would be too strict there.
    FUZZ_REQUIRE(child->previous == previous || (search_node_missing(previous) && search_node_missing(child->previous)));
    FUZZ_REQUIRE(fuzz_view_inside(child->text, text) && child->offset < text.size);
    previous = child;
  }
  // A node without children must have a missing last_child as well; otherwise it is the last child
  // the walk reached.
  FUZZ_REQUIRE(search_node_missing(previous) ? search_node_missing(node->last_child) : node->last_child == previous);
}

// Pre-order without recursion: nesting may be as deep as the input is long.
static void check_tree(const SearchNode *root, String text) {
  const SearchNode *node = root;
  while (!search_node_missing(node)) {
    check_node_links(node, text);
    if (!search_node_missing(node->first_child)) {
      node = node->first_child;
      continue;
    }
    while (node != root && search_node_missing(node->next)) node = node->parent;
    // The climb stops at a node with a next sibling or at the root. Reaching the root means the
    // whole tree was visited, so the nil node ends the loop and the root's own siblings are not
    // followed.
    node = node == root ? &g_search_nil : node->next;
  }
}

static void check_errors(SearchErrorList errors, String text) {
  u64 count = 0;
  for (SearchError *error = errors.first; error; error = error->next) {
    FUZZ_REQUIRE(error->node && fuzz_view_inside(error->node->text, text) && error->message.size);
    count += 1;
  }
  FUZZ_REQUIRE(count == errors.count);
}

// Works for any item type linked through next and ended by null, so finders, markers and searchers
// share it.
template <typename Item>
static u64 count_of(Item *first) {
  u64 count = 0;
  for (Item *item = first; item; item = item->next) count += 1;
  return count;
}

static void check_finders(SourceFinderList finders) {
  FUZZ_REQUIRE(count_of(finders.first) == finders.count);
  for (SourceFinder *finder = finders.first; finder; finder = finder->next) {
    FUZZ_REQUIRE(count_of(finder->data_markers.first) == finder->data_markers.count);
    for (DataMarker *marker = finder->data_markers.first; marker; marker = marker->next) {
      FUZZ_REQUIRE(count_of(marker->searchers.first) == marker->searchers.count);
    }
  }
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  g_arena = fuzz_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ArenaMark mark = mark_begin(g_arena);
  String text = fuzz_input(data, size);
  SearchTokenArray tokens = tokenize_known_searches(g_arena, text);
  check_tokens(tokens, text);
  SearchParse parse = parse_known_searches(g_arena, text, tokens);
  check_tree(parse.root, text);
  check_errors(parse.errors, text);
  check_finders(interpret_known_searches(g_arena, parse.root));
  // The single call from text must give consistent lists too; they are not compared with those of
  // the staged run.
  check_finders(known_searches_from_text(g_arena, text));
  // Tokens, tree and lists share the arena, so the rollback must come after the last check.
  mark_end(mark);
  return 0;
}
