/*
 * Collects what feeds and the sitemap need from parsed documents, and puts the finished files on
 * disk. feed_page_of turns one document into a record; a list of such records then drives the
 * plan, the list of file paths and the writing. Records and plans are copied into the caller's
 * arena, while paths needed for one test or one write stay in scratch memory. Paths are built by
 * joining the site root straight to html/, so the root must end in a slash.
 */
#include "zetbuild/site_feeds.h"

#include "foundation/format.h"
#include "platform/files.h"
#include "site/page.h"
#include "site/page_writer.h"
#include "site/renderer.h"

// ---- Feed records ----

// The words of a key's value as the page shows them: each followed by a
// blank when one followed it in the text, markup words left out.
static String keyword_text(Arena *arena, DocNode *keyword) {
  // The scratch arena must differ from the caller's, because the joined text is allocated there
  // and has to survive scratch_end.
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList pieces = {};
  for (DocNode *word = keyword->first_child; !node_is_nil(word); word = word->next) {
    // Children that are not words, and words flagged as markup, contribute neither text nor the
    // blank after them.
    if (word->kind != DocKind::Word || (word->flags & k_markup_word_flags)) continue;
    list_push(scratch.arena, &pieces, word->source_text);
    if (word->flags & DocFlag::SpaceAfter) list_push(scratch.arena, &pieces, S(" "));
  }
  String text = string_join(arena, &pieces, 0);
  scratch_end(scratch);
  // A blank after the last word was added like the others; trimming removes it.
  return trim(text);
}

// Each name of a category value: the value without its quotes, cut at ";".
static void add_categories(Arena *arena, StringList *categories, String value) {
  StringList names = string_split_by(arena, strip_quotes(value), S(";"), 0);
  for (StringNode *name = names.first; name; name = name->next) {
    String trimmed = trim(strip_quotes(trim(name->string)));
    // Empty names are dropped: a value of a; b;;c gives a, b and c.
    if (trimmed.size) list_push(arena, categories, trimmed);
  }
}

FeedPage feed_page_of(Arena *arena, const DocumentRecord *document, String output_path, String site_root) {
  const ParseResult *result = &document->result;
  FeedPage page = {};
  page.title = page_title(arena, result, document->source_path);
  // Copied, so the record does not depend on how long the caller keeps output_path.
  page.output_path = string_copy(arena, site_relative_path(output_path, site_root));
  // A document without a metadata header gets the nil node here, so the loop below runs zero times
  // and the record keeps only its title and path.
  DocNode *header = result->document_context ? result->document_context : NIL_NODE;
  for (DocNode *node = node_is_nil(header) ? NIL_NODE : header->first_child; !node_is_nil(node); node = node->next) {
    if (node->kind != DocKind::ReservedContextKeyword || !node->key_entry) continue;
    // Set only by keys that hold a single value; it stays null for categories, which gather over
    // repeated keys.
    String *first_value = 0;
    switch (node->key_entry->number) {
      case KeyCreationDate: first_value = &page.creation_date; break;
      case KeyLastModificationDate: first_value = &page.last_modification_date; break;
      case KeyAuthor: first_value = &page.author; break;
      case KeySummary: first_value = &page.summary; break;
      case KeyExcerpt: first_value = &page.excerpt; break;
      case KeyCategory: add_categories(arena, &page.categories, keyword_text(arena, node)); break;
      default: break;
    }
    // The first key with a text wins: a second author is ignored, but one following an empty
    // author is taken.
    if (first_value && first_value->size == 0) *first_value = keyword_text(arena, node);
  }
  return page;
}

// ---- Plans and files ----

static String page_folder_of(String relative) {
  u64 slash = string_find(relative, S("/"), 0, FindLast);
  // "guide/setup/a.html" gives "guide/setup". A page directly under html/ has no slash and gives
  // an empty folder, which stands for the site's top.
  return slash < relative.size ? string_prefix(relative, slash) : String{};
}

FeedPlan feed_plan_on_disk(Arena *arena, String site_root, const FeedPageList *pages) {
  FeedPlan plan = {};
  ArenaMark scratch = scratch_begin_avoiding(arena);
  plan.site_feed = file_exists(string_format(scratch.arena, "%Shtml/feed.xml", site_root));
  for (FeedPageNode *node = pages->first; node; node = node->next) {
    String folder = page_folder_of(node->page.output_path);
    // Pages at the top belong to the site feed, tested above, and must not add a folder of their
    // own.
    if (folder.size == 0) continue;
    bool listed = false;
    // Several pages can share a folder, and the plan must name it once, or its feed would be
    // listed twice. The search ends at the first match.
    for (StringNode *known = plan.folders.first; known && !listed; known = known->next) {
      listed = string_equal(known->string, folder);
    }
    if (!listed && file_exists(string_format(scratch.arena, "%Shtml/%S/feed.xml", site_root, folder))) {
      // The folder is a slice of the page's path, so the plan gets its own copy.
      list_push(arena, &plan.folders, string_copy(arena, folder));
    }
  }
  scratch_end(scratch);
  return plan;
}

StringList feed_file_paths(Arena *arena, String site_root, const FeedPlan *plan, const FeedPageList *pages) {
  StringList paths = {};
  if (plan->site_feed) list_push_format(arena, &paths, "%Shtml/feed.xml", site_root);
  for (StringNode *folder = plan->folders.first; folder; folder = folder->next) {
    list_push_format(arena, &paths, "%Shtml/%S/feed.xml", site_root, folder->string);
  }
  // A sitemap needs at least one page, so an empty list leaves it out even when the plan names
  // feeds.
  if (pages->count) list_push_format(arena, &paths, "%Shtml/sitemap.xml", site_root);
  return paths;
}

void write_site_feeds(PageContext *context, const FeedSite *site, const FeedPageList *pages) {
  ArenaMark scratch = scratch_begin_avoiding(context->arena);
  SiteFileList files = site_feed_files(scratch.arena, site, pages);
  for (SiteFileNode *node = files.first; node; node = node->next) {
    String path = string_format(scratch.arena, "%Shtml/%S", context->options->site_root, node->file.path);
    FileError error = 0;
    // A failed write is reported and the loop goes on, so one blocked file does not keep the
    // others from being written.
    if (!file_write_all(path, node->file.bytes, WriteFileReplace | WriteFileMakeFolders, &error)) {
      report_unwritten(context, path, error);
    }
  }
  scratch_end(scratch);
}
