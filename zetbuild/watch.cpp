// The rebuild loop.
//
// The session keeps, per document of the target, the key of the content its
// pages were built from and its pages (output path and title, and with the
// site's address their feed records): all the index page, the feeds and the
// sitemap need, and what tells a rebuild which files the process wrote for
// a document. These records live in one arena; a record that changes is
// written anew, and once the records replaced outweigh the live ones the
// live ones are copied to a fresh arena and the old one is released, so a
// session that rebuilds for days holds about twice what its site needs.
// Every rebuild's own memory (the parse, the pages, its lists) is given
// back when it ends.
//
// A rebuild runs on the session's copy of the first run's record (its
// options and templates) with a page context of its own: pages are built
// exactly as the first run built them, by build_document_pages. When two
// documents write one page, the later one in the walk of the target wins,
// as in a run: a rebuild that touches such a page builds its last writer
// again when needed, and a page one document no longer writes is removed
// only when no other document writes it.
#include "zetbuild/watch.h"

#include "foundation/format.h"
#include "foundation/text.h"
#include "platform/files.h"
#include "platform/startup.h"
#include "platform/stop_signals.h"
#include "platform/streaming.h"
#include "platform/threads.h"
#include "site/assets.h"
#include "site/code_highlight.h"
#include "site/index_page.h"
#include "site/page.h"
#include "site/page_writer.h"
#include "site/templates.h"
#include "zetbuild/site_feeds.h"

static const u64 kMinimumBuckets = 1024;
static const u64 kDeadBytesAllowed = KB(64);

// ---- Records ----

struct WatchedPage {
  String output_path;
  String title;
  FeedPage feed;  // with feeds: what the feeds and the sitemap take of it
};

struct WatchedDocument {
  WatchedDocument *next;  // in its bucket
  String source_path;
  ContentKey key;  // of the content its pages were built from
  b32 key_known;   // false: build it whatever its content
  u64 position;    // in the walk of the target
  u64 page_count;
  WatchedPage *pages;
  // Which rebuild last built it, and when within that rebuild; which
  // rebuild last noted it as changed; which walk last found it.
  u64 built_in;
  u64 built_step;
  u64 noted_in;
  u64 seen_in;
  b32 unreadable;  // it could not be read when last built: its pages are as they were
};

// Every document record, its pages and the walk's order, in one arena.
struct WatchState {
  Arena *arena;
  WatchedDocument **buckets;
  u64 bucket_count;  // a power of two
  u64 count;
  WatchedDocument **order;  // every document, in the order of the walk
  u64 order_count;
  u64 dead;  // bytes of records replaced since the records were last copied
};

// A file that every page depends on (templates, stylesheets) and the key
// of its bytes as the last full build left them.
struct WatchedInput {
  WatchedInput *next;
  String path;
  ContentKey key;
};

struct WatchSession {
  Arena *arena;  // the session record and what never changes
  BuildOptions options;
  // The first run's record: its options and run-wide settings. Its memory
  // fields are null; each rebuild fills them for itself.
  BuildRun shape;
  SiteTemplates *templates;
  String html_folder;
  String target_folder;  // the target with a trailing slash; empty for a target file
  WatchState state;
  Arena *inputs_arena;
  WatchedInput *inputs;
  u64 cursor;
  WatchPeriods periods;
  u64 rebuild_count;
  u64 walk_count;
  Arena *pages;  // the page context's arena, emptied after every rebuild
  Arena *plan_arena;  // the shape's feed plan, once a rebuild changed it
  DocumentHelpers *helpers;  // the threads a rebuild of everything shares the documents out with
  u64 unreadable_folders;    // folders of the target the last walk could not list
};

// A run of the whole target with the site's address writes feeds and the
// sitemap; a run of one document leaves them as they are.
static bool writes_feeds(const BuildRun *run) { return run->feeds && !run->single_document; }

// ---- Document records ----

static u64 bucket_of(const WatchState *state, String path) { return string_hash(path) & (state->bucket_count - 1); }

static WatchedDocument *document_find(const WatchState *state, String path) {
  WatchedDocument *document = state->buckets[bucket_of(state, path)];
  while (document && !string_equal(document->source_path, path)) document = document->next;
  return document;
}

static void document_link(WatchState *state, WatchedDocument *document) {
  WatchedDocument **bucket = &state->buckets[bucket_of(state, document->source_path)];
  document->next = *bucket;
  *bucket = document;
  state->count += 1;
}

static WatchedDocument *document_add(WatchState *state, String path) {
  WatchedDocument *document = PUSH_STRUCT(state->arena, WatchedDocument);
  document->source_path = string_copy(state->arena, path);
  document_link(state, document);
  return document;
}

static u64 feed_page_size(const FeedPage *page) {
  u64 size = page->title.size + page->output_path.size + page->creation_date.size +
             page->last_modification_date.size + page->author.size + page->summary.size + page->excerpt.size;
  for (StringNode *category = page->categories.first; category; category = category->next) {
    size += sizeof *category + category->string.size;
  }
  return size;
}

static u64 pages_size(const WatchedDocument *document) {
  u64 size = document->page_count * sizeof(WatchedPage);
  for (u64 i = 0; i < document->page_count; ++i) {
    size += document->pages[i].output_path.size + document->pages[i].title.size;
    size += feed_page_size(&document->pages[i].feed);
  }
  return size;
}

static void document_unlink(WatchState *state, WatchedDocument *document) {
  for (WatchedDocument **at = &state->buckets[bucket_of(state, document->source_path)]; *at; at = &(*at)->next) {
    if (*at == document) {
      *at = document->next;
      break;
    }
  }
  state->count -= 1;
  state->dead += sizeof *document + document->source_path.size + pages_size(document);
}

static FeedPage feed_page_copy(Arena *arena, const FeedPage *page) {
  FeedPage copy = {};
  copy.title = string_copy(arena, page->title);
  copy.output_path = string_copy(arena, page->output_path);
  copy.creation_date = string_copy(arena, page->creation_date);
  copy.last_modification_date = string_copy(arena, page->last_modification_date);
  copy.author = string_copy(arena, page->author);
  copy.summary = string_copy(arena, page->summary);
  copy.excerpt = string_copy(arena, page->excerpt);
  for (StringNode *category = page->categories.first; category; category = category->next) {
    list_push(arena, &copy.categories, string_copy(arena, category->string));
  }
  return copy;
}

static bool feed_pages_equal(const FeedPage *a, const FeedPage *b) {
  if (!string_equal(a->title, b->title) || !string_equal(a->output_path, b->output_path) ||
      !string_equal(a->creation_date, b->creation_date) ||
      !string_equal(a->last_modification_date, b->last_modification_date) || !string_equal(a->author, b->author) ||
      !string_equal(a->summary, b->summary) || !string_equal(a->excerpt, b->excerpt) ||
      a->categories.count != b->categories.count) {
    return false;
  }
  for (StringNode *x = a->categories.first, *y = b->categories.first; x && y; x = x->next, y = y->next) {
    if (!string_equal(x->string, y->string)) return false;
  }
  return true;
}

static void pages_copy(Arena *arena, WatchedDocument *document, const WatchedPage *pages, u64 count) {
  document->pages = PUSH_ARRAY(arena, WatchedPage, count);
  document->page_count = count;
  for (u64 i = 0; i < count; ++i) {
    document->pages[i].output_path = string_copy(arena, pages[i].output_path);
    document->pages[i].title = string_copy(arena, pages[i].title);
    document->pages[i].feed = feed_page_copy(arena, &pages[i].feed);
  }
}

// The same pages for the index page: output paths and titles.
static bool pages_listed_alike(const WatchedDocument *document, const WatchedPage *pages, u64 count) {
  if (document->page_count != count) return false;
  for (u64 i = 0; i < count; ++i) {
    if (!string_equal(document->pages[i].output_path, pages[i].output_path)) return false;
    if (!string_equal(document->pages[i].title, pages[i].title)) return false;
  }
  return true;
}

// The same feed records, pages listed alike.
static bool pages_feed_alike(const WatchedDocument *document, const WatchedPage *pages) {
  for (u64 i = 0; i < document->page_count; ++i) {
    if (!feed_pages_equal(&document->pages[i].feed, &pages[i].feed)) return false;
  }
  return true;
}

static bool writes_page(const WatchedDocument *document, String path) {
  for (u64 i = 0; i < document->page_count; ++i) {
    if (string_equal(document->pages[i].output_path, path)) return true;
  }
  return false;
}

static void state_make(WatchState *state, u64 documents) {
  state->arena = arena_create_sized(GB(8), KB(64));
  state->bucket_count = kMinimumBuckets;
  while (state->bucket_count < documents * 2) state->bucket_count *= 2;
  state->buckets = PUSH_ARRAY(state->arena, WatchedDocument *, state->bucket_count);
}

// The live records copied to a fresh arena (with a table sized for them),
// the old arena released.
static void state_copy(WatchState *state) {
  WatchState fresh = {};
  state_make(&fresh, state->count);
  fresh.order = PUSH_ARRAY(fresh.arena, WatchedDocument *, state->order_count + 1);
  for (u64 i = 0; i < state->order_count; ++i) {
    const WatchedDocument *old = state->order[i];
    WatchedDocument *document = PUSH_STRUCT(fresh.arena, WatchedDocument);
    *document = *old;
    document->source_path = string_copy(fresh.arena, old->source_path);
    pages_copy(fresh.arena, document, old->pages, old->page_count);
    document_link(&fresh, document);
    fresh.order[fresh.order_count++] = document;
  }
  arena_release(state->arena);
  *state = fresh;
}

// Between rebuilds, when records replaced outweigh the live ones or the
// table is full. Every record is in the walk's order by then.
static void state_tidy(WatchState *state) {
  u64 used = arena_pos(state->arena);
  bool mostly_dead = state->dead > kDeadBytesAllowed && state->dead * 2 > used;
  if (mostly_dead || state->count > state->bucket_count) state_copy(state);
}

// ---- Paths ----

static bool is_document_path(String path) { return string_equal(file_extension(path), S("zet")); }

static bool path_exists_as_file(String path) {
  FileProperties properties = path_properties(path);
  return properties.last_write_time != 0 && !properties.is_folder;
}

static String relative_to(String path, String folder) {
  return string_starts_with(path, folder) ? string_skip(path, folder.size) : path;
}

static bool is_input_path(const WatchSession *session, String path) {
  for (WatchedInput *input = session->inputs; input; input = input->next) {
    if (string_equal(input->path, path)) return true;
  }
  ArenaMark scratch = scratch_begin();
  String folder = shared_css_folder(scratch.arena, session->shape.options.site_root);
  bool in_css_folder = string_starts_with(path, folder) && string_find(string_skip(path, folder.size), S("/"), 0, 0) ==
                                                                  path.size - folder.size;
  scratch_end(scratch);
  return in_css_folder;
}

static bool is_under_target(const WatchSession *session, String path) {
  if (session->target_folder.size == 0) return string_equal(path, session->options.target_path);
  return string_starts_with(path, session->target_folder);
}

// ---- Templates and stylesheets ----

static ContentKey key_on_disk(String path) {
  ArenaMark scratch = scratch_begin();
  ContentKey key = content_key_from_bytes(file_read_all(scratch.arena, path));
  scratch_end(scratch);
  return key;
}

static void input_add(WatchSession *session, String path) {
  WatchedInput *input = PUSH_STRUCT(session->inputs_arena, WatchedInput);
  input->path = string_copy(session->inputs_arena, path);
  input->key = key_on_disk(path);
  input->next = session->inputs;
  session->inputs = input;
}

// The files every page depends on, and their keys as they are now: called
// right after a run wrote them.
static void record_inputs(WatchSession *session) {
  arena_pop_to(session->inputs_arena, 0);
  session->inputs = 0;
  String root = session->shape.options.site_root;
  ArenaMark scratch = scratch_begin();
  input_add(session, head_template_path(scratch.arena, root));
  input_add(session, menu_template_path(scratch.arena, root));
  input_add(session, site_css_path(scratch.arena, root));
  String folder = shared_css_folder(scratch.arena, root);
  FolderListing listing = folder_list_open(scratch.arena, folder);
  FolderEntry entry = {};
  while (folder_list_next(scratch.arena, &listing, &entry)) {
    if (!entry.properties.is_folder) input_add(session, string_format(scratch.arena, "%S%S", folder, entry.name));
  }
  scratch_end(scratch);
}

// True when a template or stylesheet differs from what the last full build
// left, or a stylesheet was added.
static bool inputs_changed(const WatchSession *session) {
  u64 stylesheets = 0;
  for (WatchedInput *input = session->inputs; input; input = input->next) {
    if (!content_key_equal(input->key, key_on_disk(input->path))) return true;
    stylesheets += 1;
  }
  ArenaMark scratch = scratch_begin();
  String folder = shared_css_folder(scratch.arena, session->shape.options.site_root);
  FolderListing listing = folder_list_open(scratch.arena, folder);
  FolderEntry entry = {};
  u64 found = 3;  // the two templates and the site stylesheet
  while (folder_list_next(scratch.arena, &listing, &entry)) found += !entry.properties.is_folder;
  scratch_end(scratch);
  return found != stylesheets;
}

// ---- The walk of the target ----

// Every folder of the target's tree watched for new names.
static void watch_folders(const WatchSession *session) {
  if (session->target_folder.size == 0) return;
  ArenaMark scratch = scratch_begin();
  StringList queue = {};
  list_push(scratch.arena, &queue, session->target_folder);
  for (StringNode *folder = queue.first; folder; folder = folder->next) {
    folder_watch(folder->string);
    FolderListing listing = folder_list_open(scratch.arena, folder->string);
    FolderEntry entry = {};
    while (folder_list_next(scratch.arena, &listing, &entry)) {
      if (entry.properties.is_folder) {
        list_push(scratch.arena, &queue, string_format(scratch.arena, "%S%S/", folder->string, entry.name));
      }
    }
  }
  scratch_end(scratch);
}

// The documents of the target in the order a run reads them, as in a run:
// a missing target file names no document. Folders that cannot be listed
// go to unreadable.
static StringList target_documents(Arena *arena, const WatchSession *session, PathFailureList *unreadable) {
  StringList files = target_files(arena, session->options.target_path, true, unreadable);
  StringList documents = {};
  for (StringNode *file = files.first; file; file = file->next) {
    if (!is_document_path(file->string)) continue;
    if (session->target_folder.size == 0 && !path_exists_as_file(file->string)) continue;
    list_push(arena, &documents, file->string);
  }
  return documents;
}

// ---- One rebuild ----

struct Rebuild {
  WatchSession *session;
  Arena *arena;  // the caller's: the lists handed back
  WatchRebuild *out;
  BuildRun run;  // the session's shape with this rebuild's page context
  u64 id;
  u64 steps;
  b32 everything;  // every document is built in the walk's order: the last writer of a page wins anyway
  b32 index_changed;
  b32 templates_changed;
  b32 feeds_changed;  // the site's feeds changed: every document was built again for its head links
  String first_document;
  StringList settle;  // output paths whose writer may have changed
};

// Listed once each; a rebuild of everything names every page anyway.
static void note_changed_page(Rebuild *rebuild, String output_path) {
  if (rebuild->everything) return;
  StringList *pages = &rebuild->out->changed_pages;
  for (StringNode *node = pages->first; node; node = node->next) {
    if (string_equal(node->string, output_path)) return;
  }
  list_push(rebuild->arena, pages, string_copy(rebuild->arena, output_path));
}

static void note_document(Rebuild *rebuild, const WatchedDocument *document) {
  if (rebuild->out->documents == 0) rebuild->first_document = string_copy(rebuild->arena, document->source_path);
  rebuild->out->documents += 1;
}

// One document's pages built and written: what its record, the console
// and the reload script take from it, kept apart from the page memory.
struct BuiltDocument {
  StringList console;  // its diagnostics, then the notes and lines of its pages
  StringList errors;   // its errors, "path:line:column: message"
  WatchedPage *pages;
  u64 page_count;
  u64 written;
  ContentKey key;        // of the content its pages were built from
  FileError unreadable;  // it exists but could not be read: nothing was built
  PageOutcome outcome;   // its pages (the index page is built on one of them)
};

static void note_errors(Arena *arena, StringList *errors, const DocumentRecord *record, String content) {
  LineCursor cursor = line_cursor(content);
  for (Diagnostic *d = record->result.diagnostics.first; d; d = d->next) {
    if (d->level < DiagnosticError) continue;
    LineColumn at = line_cursor_locate(&cursor, d->offset);
    list_push_format(arena, errors, "%S:%llu:%llu: %S", record->source_path, (unsigned long long)at.line,
                     (unsigned long long)at.column, d->message);
  }
}

static void print_lines(const StringList *lines) {
  for (StringNode *line = lines->first; line; line = line->next) console_write(line->string);
}

// The document parsed and its pages written with the context given (any
// thread's); what it leaves goes to keep, its console captured there. The
// page memory is the caller's to give back.
static void document_pages_build(const BuildRun *run, PageContext *context, Arena *keep, String source_path,
                                 BuiltDocument *built) {
  // Read into the page memory, not stored by the service: a rebuild of
  // everything would otherwise keep the text of every document.
  String content = file_content_once(context->arena, source_path);
  built->key = content_key_from_bytes(content);
  built->unreadable = document_read_error(source_path, content);
  if (built->unreadable) {
    list_push(keep, &built->console, unreadable_line(keep, source_path, built->unreadable));
    return;
  }
  built->outcome.keep = keep;
  DocumentRecord record = parse_run_document(run, context->arena, source_path, content);
  const DiagnosticList *diagnostics = &record.result.diagnostics;
  if (diagnostics->count) list_push(keep, &built->console, diag_format(keep, run->options.diagnostic_style, source_path, content, diagnostics));
  build_document_pages(run, context, &built->outcome, &record, content);
  for (StringNode *line = built->outcome.lines.first; line; line = line->next) list_push(keep, &built->console, line->string);
  note_errors(keep, &built->errors, &record, content);
  built->page_count = built->outcome.pages.count;
  built->pages = PUSH_ARRAY(keep, WatchedPage, built->page_count + 1);
  built->written = built->outcome.written;
  bool feeds = writes_feeds(run);
  u64 i = 0;
  for (PageNode *node = built->outcome.pages.first; node; node = node->next, ++i) {
    built->pages[i] = WatchedPage{node->page->output_path, node->page->title, FeedPage{}};
    if (feeds) built->pages[i].feed = feed_page_of(keep, &record, node->page->output_path, run->options.site_root);
  }
}

// A document built in this rebuild: its lines printed and its errors
// noted unless quiet, its records updated. A document that could not be
// read keeps its records and pages as they were (it is named, and built
// again on its next change); the index page waits until it can be read.
static void document_built(Rebuild *rebuild, WatchedDocument *document, const BuiltDocument *built, bool quiet) {
  WatchSession *session = rebuild->session;
  if (!quiet) {
    print_lines(&built->console);
    for (StringNode *error = built->errors.first; error; error = error->next) {
      list_push(rebuild->arena, &rebuild->out->errors, string_copy(rebuild->arena, error->string));
    }
  }
  document->unreadable = built->unreadable != 0;
  if (built->unreadable) {
    document->key_known = 0;
    return;
  }
  const WatchedPage *pages = built->pages;
  u64 count = built->page_count;
  for (u64 i = 0; i < count; ++i) {
    note_changed_page(rebuild, pages[i].output_path);
    note_changed_page(rebuild, raw_page_path(rebuild->arena, pages[i].output_path));
    if (!rebuild->everything) {
      list_push(rebuild->arena, &rebuild->settle, string_copy(rebuild->arena, pages[i].output_path));
    }
  }
  if (!quiet) rebuild->out->pages_written += built->written;
  String index_path = rebuild->run.index_path;
  bool publishes_index = writes_page(document, index_path);
  bool listed_alike = pages_listed_alike(document, pages, count);
  if (!listed_alike || !pages_feed_alike(document, pages)) {
    rebuild->index_changed |= !listed_alike;
    for (u64 p = 0; p < document->page_count && !listed_alike; ++p) {
      String old = document->pages[p].output_path;
      bool still_written = false;
      for (u64 q = 0; q < count && !still_written; ++q) still_written = string_equal(pages[q].output_path, old);
      if (!still_written) list_push(rebuild->arena, &rebuild->settle, string_copy(rebuild->arena, old));
    }
    session->state.dead += pages_size(document);
    pages_copy(session->state.arena, document, pages, count);
  }
  if (publishes_index || writes_page(document, index_path)) rebuild->index_changed = true;
  document->key = built->key;
  document->key_known = 1;
  document->built_in = rebuild->id;
  document->built_step = ++rebuild->steps;
}

// The document parsed and its pages written on this thread; its records
// updated. The page memory is the caller's to give back (the index page is
// built on the page of its base).
static PageOutcome document_build(Rebuild *rebuild, WatchedDocument *document, bool quiet) {
  WatchSession *session = rebuild->session;
  BuiltDocument built = {};
  document_pages_build(&rebuild->run, &rebuild->run.page, session->pages, document->source_path, &built);
  document_built(rebuild, document, &built, quiet);
  return built.outcome;
}

// A document built on its own: its page memory given back at once.
static void document_rebuild(Rebuild *rebuild, WatchedDocument *document) {
  ArenaMark memory = mark_begin(rebuild->session->pages);
  note_document(rebuild, document);
  document_build(rebuild, document, false);
  mark_end(memory);
}

// The documents that write the page, and the last of them in the walk.
static WatchedDocument *last_writer(const WatchState *state, String path, u64 *writers) {
  WatchedDocument *last = 0;
  *writers = 0;
  for (u64 i = 0; i < state->order_count; ++i) {
    if (!writes_page(state->order[i], path)) continue;
    *writers += 1;
    last = state->order[i];
  }
  return last;
}

static void remove_page(Rebuild *rebuild, String path) {
  String raw = raw_page_path(rebuild->arena, path);
  file_delete(raw);
  bool removed = file_delete(path);
  note_changed_page(rebuild, path);
  note_changed_page(rebuild, raw);
  rebuild->out->pages_removed += removed;
}

// Each page whose writers changed ends as a run leaves it: removed when no
// document writes it any more, else written by its last writer, built
// again when another writer was built after it (or it was not built). The
// index page is written last anyway.
static void settle_pages(Rebuild *rebuild) {
  WatchState *state = &rebuild->session->state;
  for (StringNode *node = rebuild->settle.first; node; node = node->next) {
    String path = node->string;
    if (string_equal(path, rebuild->run.index_path)) continue;
    u64 writers = 0;
    WatchedDocument *last = last_writer(state, path, &writers);
    if (!last) {
      remove_page(rebuild, path);
      continue;
    }
    bool stands = last->built_in == rebuild->id;
    for (u64 i = 0; i < state->order_count && stands && writers > 1; ++i) {
      WatchedDocument *other = state->order[i];
      if (other != last && other->built_in == rebuild->id && other->built_step > last->built_step &&
          writes_page(other, path)) {
        stands = false;
      }
    }
    if (!stands) document_rebuild(rebuild, last);
  }
  rebuild->settle = StringList{};
}

// A document or folder of the target could not be read: the session cannot
// know the whole site, so the index page, the feeds and the sitemap stay as
// they are, as a run leaves them.
static bool site_partly_unreadable(const WatchSession *session) {
  if (session->unreadable_folders) return true;
  for (u64 i = 0; i < session->state.order_count; ++i) {
    if (session->state.order[i]->unreadable) return true;
  }
  return false;
}

// The index page as a run writes it: built on the page of the last document
// that publishes to its path (built again, quietly, for its tree), listing
// every page in the walk's order.
static void index_rebuild(Rebuild *rebuild) {
  WatchSession *session = rebuild->session;
  WatchState *state = &session->state;
  String index_path = rebuild->run.index_path;
  if (site_partly_unreadable(session)) {
    console_print("  index page left as it was: %.*s\n", (int)index_path.size, (const char *)index_path.data);
    return;
  }
  u64 writers = 0;
  WatchedDocument *base = last_writer(state, index_path, &writers);
  ArenaMark memory = mark_begin(session->pages);
  PageRecord *base_page = 0;
  if (base) {
    PageOutcome outcome = document_build(rebuild, base, true);
    for (PageNode *node = outcome.pages.first; node; node = node->next) {
      if (string_equal(node->page->output_path, index_path)) base_page = node->page;
    }
  }
  PageList pages = {};
  PageFolders folders = {};
  for (u64 i = 0; i < state->order_count; ++i) {
    WatchedDocument *document = state->order[i];
    for (u64 p = 0; p < document->page_count; ++p) {
      const WatchedPage *page = &document->pages[p];
      PageRecord *record = 0;
      if (document == base && base_page && string_equal(page->output_path, index_path)) {
        record = base_page;
      } else {
        record = PUSH_STRUCT(session->pages, PageRecord);
        record->root = html_nil();
        record->title = page->title;
        record->output_path = page->output_path;
      }
      page_list_push(session->pages, &pages, record);
      add_page_folder(session->pages, &folders, page->output_path);
    }
  }
  if (write_run_index_page(&rebuild->run, &rebuild->run.page, &pages, &folders.list)) rebuild->out->pages_written += 1;
  note_changed_page(rebuild, index_path);
  rebuild->out->index_page = 1;
  mark_end(memory);
}

static bool is_below_one_of(String path, const PathFailureList *folders) {
  for (PathFailure *folder = folders->first; folder; folder = folder->next) {
    String f = folder->path;
    if (path.size > f.size && string_starts_with(path, f) && char_is_slash(path.data[f.size])) return true;
  }
  return false;
}

// The walk of the target again: documents new to it get records (built
// below, having no known key), those gone have their pages settled and
// their records dropped. The walk's order is the one a run would read.
// A folder that cannot be listed is named; the documents known under it
// keep their records and pages (after those the walk found), as they are
// not gone: the index page waits until the folder can be read.
static void walk_target(Rebuild *rebuild) {
  WatchSession *session = rebuild->session;
  WatchState *state = &session->state;
  u64 walk = ++session->walk_count;
  watch_folders(session);
  ArenaMark scratch = scratch_begin_avoiding(rebuild->arena);
  PathFailureList unreadable = {};
  StringList documents = target_documents(scratch.arena, session, &unreadable);
  for (PathFailure *folder = unreadable.first; folder; folder = folder->next) {
    console_write(unreadable_line(scratch.arena, folder->path, folder->error));
  }
  session->unreadable_folders = unreadable.count;
  WatchedDocument **order = PUSH_ARRAY(state->arena, WatchedDocument *, documents.count + state->order_count + 1);
  u64 count = 0;
  for (StringNode *node = documents.first; node; node = node->next) {
    WatchedDocument *document = document_find(state, node->string);
    if (!document) document = document_add(state, node->string);
    if (document->seen_in == walk) continue;  // listed twice (folder links)
    document->seen_in = walk;
    document->position = count;
    order[count++] = document;
  }
  for (u64 i = 0; i < state->order_count; ++i) {
    WatchedDocument *unseen = state->order[i];
    if (unseen->seen_in == walk || !is_below_one_of(unseen->source_path, &unreadable)) continue;
    unseen->seen_in = walk;
    unseen->position = count;
    order[count++] = unseen;
  }
  scratch_end(scratch);
  for (u64 i = 0; i < state->order_count; ++i) {
    WatchedDocument *gone = state->order[i];
    if (gone->seen_in == walk) continue;
    note_document(rebuild, gone);
    for (u64 p = 0; p < gone->page_count; ++p) {
      list_push(rebuild->arena, &rebuild->settle, string_copy(rebuild->arena, gone->pages[p].output_path));
      rebuild->index_changed = true;
    }
    document_unlink(state, gone);
  }
  state->dead += state->order_count * sizeof(WatchedDocument *);
  state->order = order;
  state->order_count = count;
}

// What the journal's notes ask for.
struct Pending {
  StringList paths;  // every file noted that concerns the site
  u64 documents;     // records noted as changed (noted_in)
  b32 walk;              // names changed in the tree: walk it again
  b32 inputs;            // a template or stylesheet may have changed
  b32 everything;        // notes were missed: look at everything
};

static void note_path(Arena *arena, Pending *pending, String path) {
  if (pending->paths.last && string_equal(pending->paths.last->string, path)) return;
  list_push(arena, &pending->paths, string_copy(arena, path));
}

// True when a note concerns the site.
static bool note_change(WatchSession *session, Arena *arena, Pending *pending, const FileChange *change) {
  String path = change->path;
  if (is_input_path(session, path)) {
    pending->inputs = 1;
    note_path(arena, pending, path);
    return true;
  }
  if (!is_under_target(session, path)) return false;
  if (!is_document_path(path)) {
    // A name nobody asked for: a new folder is walked. (A folder removed or
    // renamed away is seen through its documents, which are gone; any other
    // file, such as an editor's temporary one, is of no concern.)
    bool new_folder = change->kind == FileChangeName && path_properties(path).is_folder;
    if (new_folder) pending->walk = 1;
    return new_folder;
  }
  note_path(arena, pending, path);
  // A document that is no file now is gone, or cannot be read (a link
  // that leads nowhere): the walk tells which, and a document it still
  // finds is built, to be named.
  WatchedDocument *document = document_find(&session->state, path);
  if (!document || !path_exists_as_file(path)) pending->walk = 1;
  if (!document) return true;
  if (document->noted_in != session->rebuild_count + 1) {
    document->noted_in = session->rebuild_count + 1;
    pending->documents += 1;
  }
  return true;
}

static bool note_changes(WatchSession *session, Arena *arena, Pending *pending, const FileChangeList *changes) {
  bool concerned = false;
  if (changes->missed) {
    pending->everything = pending->walk = pending->inputs = 1;
    concerned = true;
  }
  for (FileChange *change = changes->first; change; change = change->next) {
    concerned |= note_change(session, arena, pending, change);
  }
  return concerned;
}

// A file noted is left whole by the usual save: written at once, or a
// temporary file renamed over it. Empty or missing, it is in the middle of
// a save that writes in place, or deletes and makes it again (or it was
// deleted, or emptied: waiting longer costs little then).
static bool saves_look_finished(const Pending *pending) {
  for (StringNode *node = pending->paths.first; node; node = node->next) {
    FileProperties properties = path_properties(node->string);
    if (properties.last_write_time == 0 || properties.size == 0) return false;
  }
  return true;
}

static void rebuild_begin(Rebuild *rebuild, WatchSession *session, Arena *arena, WatchRebuild *out) {
  *out = WatchRebuild{};
  rebuild->session = session;
  rebuild->arena = arena;
  rebuild->out = out;
  rebuild->id = ++session->rebuild_count;
  rebuild->run = session->shape;
  rebuild->run.templates = session->templates;
  rebuild->run.page = page_context_make(session->pages, &session->shape.options, session->templates);
  rebuild->run.page.highlighter = session->shape.highlighter;
  run_page_feeds(&rebuild->run, &rebuild->run.page);
}

// ---- Every document again, on several threads ----
//
// The documents are shared out among the main thread and the session's
// helpers, as in a run, and each is taken in the walk's order as if built
// one after the other: lines, errors, records. A page two documents write
// is written once more by the later one, so that its page stands.

struct EveryDocument {
  BuiltDocument *built;  // one per document of the walk
  b32 *quiet;            // built already in this rebuild: its lines were printed
};

static void every_document_step(const BuildRun *run, PageContext *context, Arena *keep, FileWork *work, u64 index) {
  EveryDocument *every = (EveryDocument *)work->owner;
  ArenaMark memory = mark_begin(context->arena);
  document_pages_build(run, context, keep, work->files[index], &every->built[index]);
  mark_end(memory);
}

// Each page written by more than one document of the walk, built again
// (quietly) by its last writer. The index page is written over anyway.
static void rewrite_shared_pages(Rebuild *rebuild, const EveryDocument *every) {
  WatchState *state = &rebuild->session->state;
  StringMap writers = string_map_make(rebuild->arena, state->order_count);
  StringList shared = {};
  for (u64 i = 0; i < state->order_count; ++i) {
    for (u64 p = 0; p < every->built[i].page_count; ++p) {
      String path = every->built[i].pages[p].output_path;
      bool added = false;
      u64 *count = string_map_put(rebuild->arena, &writers, path, &added);
      if (*count == 1 && !string_equal(path, rebuild->run.index_path)) list_push(rebuild->arena, &shared, path);
      *count += 1;
    }
  }
  for (StringNode *path = shared.first; path; path = path->next) {
    u64 count = 0;
    WatchedDocument *last = last_writer(state, path->string, &count);
    if (!last) continue;
    ArenaMark memory = mark_begin(rebuild->session->pages);
    document_build(rebuild, last, true);
    mark_end(memory);
  }
}

// Every document of the walk built again; those built already in this
// rebuild quietly. Documents noted and pages written count as in one
// document after the other.
static void build_every_document(Rebuild *rebuild) {
  WatchSession *session = rebuild->session;
  WatchState *state = &session->state;
  u64 count = state->order_count;
  // As many helpers as the processors allow, whatever the site's size now:
  // it may grow while watched.
  if (!session->helpers) session->helpers = document_helpers_make(session->arena, &session->shape.options, ~0ull >> 1);
  rebuild->run.helpers = session->helpers;
  EveryDocument every = {};
  every.built = PUSH_ARRAY(rebuild->arena, BuiltDocument, count + 1);
  every.quiet = PUSH_ARRAY(rebuild->arena, b32, count + 1);
  FileWork work = {};
  work.files = PUSH_ARRAY(rebuild->arena, String, count + 1);
  work.count = count;
  work.step = every_document_step;
  work.owner = &every;
  for (u64 i = 0; i < count; ++i) {
    work.files[i] = state->order[i]->source_path;
    every.quiet[i] = state->order[i]->built_in == rebuild->id;
  }
  run_on_threads(&rebuild->run, rebuild->arena, &work);
  for (u64 i = 0; i < count; ++i) {
    WatchedDocument *document = state->order[i];
    note_document(rebuild, document);
    document_built(rebuild, document, &every.built[i], every.quiet[i]);
    if (every.quiet[i]) rebuild->out->pages_written += every.built[i].written;
  }
  rewrite_shared_pages(rebuild, &every);
  document_helpers_empty(session->helpers);
}

// New templates and stylesheets (rewritten and written as a run does),
// then every document.
static void rebuild_everything(Rebuild *rebuild) {
  WatchSession *session = rebuild->session;
  PageContext context = page_context_make(session->pages, &session->shape.options, 0);
  SiteTemplates *templates = site_templates_create(&context);
  record_inputs(session);
  site_templates_release(session->templates);
  session->templates = templates;
  rebuild->run.templates = templates;
  rebuild->run.page.templates = templates;
  rebuild->out->everything = 1;
  rebuild->everything = 1;
  rebuild->templates_changed = 1;
  rebuild->index_changed = true;
  walk_target(rebuild);
  build_every_document(rebuild);
}

// The documents noted as changed whose content differs from what their
// pages were built from, and the new ones, in the walk's order.
static void rebuild_documents(Rebuild *rebuild, bool every_document) {
  WatchState *state = &rebuild->session->state;
  u64 noted = rebuild->id;
  for (u64 i = 0; i < state->order_count; ++i) {
    WatchedDocument *document = state->order[i];
    if (!every_document && document->key_known && document->noted_in != noted) continue;
    if (document->key_known) {
      if (content_key_equal(file_key(document->source_path).key, document->key)) continue;
    }
    document_rebuild(rebuild, document);
  }
}

// ---- Feeds and sitemap ----

// Every page's feed record in the walk's order, as a run lists them.
static FeedPageList watched_feed_pages(Arena *arena, const WatchState *state) {
  FeedPageList pages = {};
  for (u64 i = 0; i < state->order_count; ++i) {
    const WatchedDocument *document = state->order[i];
    for (u64 p = 0; p < document->page_count; ++p) feed_page_list_push(arena, &pages, &document->pages[p].feed);
  }
  add_index_feed_page(arena, &pages);
  return pages;
}

static bool plan_has_folder(const FeedPlan *plan, String folder) {
  for (StringNode *node = plan->folders.first; node; node = node->next) {
    if (string_equal(node->string, folder)) return true;
  }
  return false;
}

// The same feeds, whatever their order: every page's head links alike.
static bool feed_plans_alike(const FeedPlan *a, const FeedPlan *b) {
  if (!a->site_feed != !b->site_feed || a->folders.count != b->folders.count) return false;
  for (StringNode *folder = a->folders.first; folder; folder = folder->next) {
    if (!plan_has_folder(b, folder->string)) return false;
  }
  return true;
}

// The feeds of the old plan that the new one drops are removed, as the
// pages of a document that goes are.
static void remove_dropped_feeds(Arena *arena, String site_root, const FeedPlan *old_plan, const FeedPlan *plan) {
  FeedPageList none = {};
  StringList kept = feed_file_paths(arena, site_root, plan, &none);
  StringList dropped = feed_file_paths(arena, site_root, old_plan, &none);
  for (StringNode *path = dropped.first; path; path = path->next) {
    bool still_written = false;
    for (StringNode *other = kept.first; other && !still_written; other = other->next) {
      still_written = string_equal(other->string, path->string);
    }
    if (!still_written) file_delete(path->string);
  }
}

static void keep_feed_plan(WatchSession *session, const FeedPlan *plan) {
  remove_dropped_feeds(session->pages, session->shape.options.site_root, &session->shape.feed_plan, plan);
  arena_pop_to(session->plan_arena, 0);
  FeedPlan kept = {};
  kept.site_feed = plan->site_feed;
  for (StringNode *folder = plan->folders.first; folder; folder = folder->next) {
    list_push(session->plan_arena, &kept.folders, string_copy(session->plan_arena, folder->string));
  }
  session->shape.feed_plan = kept;
}

// Every document built again, in the walk's order, for the head links of
// a new feed plan; those built already in this rebuild quietly, their
// diagnostics printed once.
static void rebuild_for_feed_links(Rebuild *rebuild) {
  WatchSession *session = rebuild->session;
  rebuild->run.feed_plan = session->shape.feed_plan;
  rebuild->everything = 1;
  rebuild->out->everything = 1;
  rebuild->feeds_changed = 1;
  rebuild->index_changed = true;
  rebuild->out->documents = 0;
  rebuild->out->pages_written = 0;
  build_every_document(rebuild);
  settle_pages(rebuild);
}

// The feeds and the sitemap as a run of the same documents writes them
// (files whose bytes stay are left alone). When the feeds themselves come
// or go, every page's head links change: everything is built again with
// the new plan first, and a feed no longer written is removed. A file
// changed meanwhile can change the plan once more; its own rebuild follows
// anyway, so a few rounds are enough.
static void feeds_rebuild(Rebuild *rebuild) {
  WatchSession *session = rebuild->session;
  FeedPageList pages = watched_feed_pages(session->pages, &session->state);
  for (int round = 0; round < 3; ++round) {
    FeedPlan plan = feed_plan_from_pages(session->pages, &pages);
    if (feed_plans_alike(&plan, &session->shape.feed_plan)) break;
    keep_feed_plan(session, &plan);
    rebuild_for_feed_links(rebuild);
    pages = watched_feed_pages(session->pages, &session->state);
  }
  write_site_feeds(&rebuild->run.page, &rebuild->run.feed_site, &pages);
}

static void print_rebuild_line(const Rebuild *rebuild) {
  const WatchRebuild *out = rebuild->out;
  ArenaMark scratch = scratch_begin_avoiding(rebuild->arena);
  String subject;
  if (out->everything) {
    const char *why = rebuild->feeds_changed && !rebuild->templates_changed ? "the site's feeds changed"
                                                                             : "templates or stylesheets changed";
    subject = string_format(scratch.arena, "everything (%s): %llu documents", why, (unsigned long long)out->documents);
  } else if (out->documents == 1) {
    subject = relative_to(rebuild->first_document, rebuild->session->shape.options.site_root);
  } else {
    subject = string_format(scratch.arena, "%llu documents", (unsigned long long)out->documents);
  }
  if (out->documents == 0) subject = String{};
  String index = String{};
  if (out->index_page) index = subject.size ? S(" and the index page") : S("the index page");
  String removed = String{};
  if (out->pages_removed) removed = string_format(scratch.arena, ", %llu removed", (unsigned long long)out->pages_removed);
  double ms = (double)out->microseconds / 1000.0;
  String line = string_format(scratch.arena, "  rebuilt %S%S (%llu page%s written%S) in %.1f ms\n", subject, index,
                              (unsigned long long)out->pages_written, out->pages_written == 1 ? "" : "s", removed, ms);
  console_write(line);
  console_flush();
  scratch_end(scratch);
}

static bool rebuild_run(WatchSession *session, Arena *arena, const Pending *pending, WatchRebuild *out) {
  u64 start = clock_us();
  Rebuild rebuild = {};
  rebuild_begin(&rebuild, session, arena, out);
  bool everything = pending->inputs && inputs_changed(session);
  if (everything) {
    rebuild_everything(&rebuild);
  } else {
    if (pending->walk) walk_target(&rebuild);
    rebuild_documents(&rebuild, pending->everything);
  }
  settle_pages(&rebuild);
  bool site_changed = everything || pending->walk || out->documents;
  if (site_changed && writes_feeds(&rebuild.run) && !site_partly_unreadable(session)) feeds_rebuild(&rebuild);
  // A watch of one document leaves the index page as its run did.
  if (rebuild.index_changed && !rebuild.run.single_document) index_rebuild(&rebuild);
  arena_pop_to(session->pages, 0);
  state_tidy(&session->state);
  out->microseconds = clock_us() - start;
  if (!everything && out->documents == 0 && !out->index_page) return false;
  print_rebuild_line(&rebuild);
  return true;
}

// ---- The session ----

// The first run's record, kept for the rebuilds: its settings, with the
// strings that lived in its memory copied.
static BuildRun run_shape(Arena *arena, const BuildRun *run) {
  BuildRun shape = *run;
  shape.arena = 0;
  shape.options.site_root = string_copy(arena, run->options.site_root);
  shape.index_path = string_copy(arena, run->index_path);
  shape.templates = 0;
  shape.page = PageContext{};
  shape.wrong_paths = DiagnosticList{};
  shape.pages = PageList{};
  shape.folders = PageFolders{};
  shape.written = 0;
  shape.page_owners = StringMap{};
  shape.feed_site.site_url = string_copy(arena, run->feed_site.site_url);
  shape.feed_site.site_title = string_copy(arena, run->feed_site.site_title);
  shape.feed_site.site_author = string_copy(arena, run->feed_site.site_author);
  shape.feed_plan.folders = StringList{};
  for (StringNode *folder = run->feed_plan.folders.first; folder; folder = folder->next) {
    list_push(arena, &shape.feed_plan.folders, string_copy(arena, folder->string));
  }
  shape.feed_pages = FeedPageList{};
  shape.page_lines = StringList{};
  shape.pages_written = 0;
  shape.helpers = 0;
  return shape;
}

// Each document of the walk with the key of what the run built (a document
// changed since the run began is built again by the first rebuild) and the
// pages the run wrote for it.
static void harvest_run(WatchSession *session, const BuildRun *run) {
  WatchState *state = &session->state;
  ArenaMark scratch = scratch_begin_avoiding(run->arena);
  PathFailureList unreadable = {};
  StringList documents = target_documents(scratch.arena, session, &unreadable);
  session->unreadable_folders = unreadable.count;
  state_make(state, documents.count);
  state->order = PUSH_ARRAY(state->arena, WatchedDocument *, documents.count + 1);
  u64 walk = ++session->walk_count;
  for (StringNode *node = documents.first; node; node = node->next) {
    if (document_find(state, node->string)) continue;
    WatchedDocument *document = document_add(state, node->string);
    document->key = file_key(node->string).key;
    document->key_known = 1;
    document->seen_in = walk;
    document->position = state->order_count;
    state->order[state->order_count++] = document;
  }
  u64 peek = session->cursor;
  FileChangeList changes = file_changes_wait(scratch.arena, &peek, 0);
  for (FileChange *change = changes.first; change; change = change->next) {
    WatchedDocument *document = document_find(state, change->path);
    if (document) document->key_known = 0;
  }
  // The pages, per document in the run's order.
  for (PageNode *node = run->pages.first; node; node = node->next) {
    WatchedDocument *document = document_find(state, node->page->source_path);
    if (document) document->page_count += 1;
  }
  for (u64 i = 0; i < state->order_count; ++i) {
    WatchedDocument *document = state->order[i];
    document->pages = PUSH_ARRAY(state->arena, WatchedPage, document->page_count);
    // A document without pages may be one the run could not read: it is
    // built on its next change, and the index page waits for it.
    if (document->page_count == 0 && file_read_error(document->source_path)) {
      document->unreadable = 1;
      document->key_known = 0;
    }
    document->page_count = 0;
  }
  // Their feed records: the run made one for every page, in the same order,
  // after the index page's own when no document writes it.
  bool feeds = writes_feeds(run);
  bool index_written = false;
  for (PageNode *node = run->pages.first; node && !index_written; node = node->next) {
    index_written = string_equal(node->page->output_path, run->index_path);
  }
  FeedPageNode *feed = run->feed_pages.first;
  if (feeds && !index_written && feed) feed = feed->next;
  for (PageNode *node = run->pages.first; node; node = node->next) {
    FeedPageNode *record = feed;
    if (feed) feed = feed->next;
    WatchedDocument *document = document_find(state, node->page->source_path);
    if (!document) continue;
    WatchedPage *page = &document->pages[document->page_count++];
    page->output_path = string_copy(state->arena, node->page->output_path);
    page->title = string_copy(state->arena, node->page->title);
    if (!feeds) continue;
    String relative = site_relative_path(node->page->output_path, run->options.site_root);
    if (record && string_equal(record->page.output_path, relative)) {
      page->feed = feed_page_copy(state->arena, &record->page);
    } else {
      document->key_known = 0;  // changed between the run's two looks at it: built by the first rebuild
    }
  }
  scratch_end(scratch);
}

WatchSession *watch_start(const BuildOptions *options, WatchPeriods periods, int *status) {
  Arena *arena = arena_create_sized(MB(64), KB(64));
  WatchSession *session = PUSH_STRUCT(arena, WatchSession);
  session->arena = arena;
  session->options = *options;
  session->options.target_path = string_copy(arena, options->target_path);
  session->periods = periods;
  session->inputs_arena = arena_create_sized(MB(64), KB(64));
  session->pages = arena_create_sized(GB(8), KB(64));
  session->plan_arena = arena_create_sized(MB(64), KB(64));
  if (!target_is_file(options->target_path)) {
    session->target_folder = ensure_slash(arena, options->target_path);
  }
  String site_root = string_copy(arena, options->site.site_root);
  session->html_folder = string_format(arena, "%Shtml/", site_root);

  // Watched before the run reads anything: whatever changes while it runs
  // is in the journal after the cursor.
  session->cursor = file_changes_cursor();
  session->shape.options.site_root = site_root;
  watch_folders(session);
  ArenaMark scratch = scratch_begin();
  folder_watch(shared_css_folder(scratch.arena, site_root));
  scratch_end(scratch);

  BuildRun run = {};
  build_run_begin(&run, options, false);
  session->shape.options = run.options;
  record_inputs(session);
  *status = build_run_steps(&run, options);
  session->shape = run_shape(arena, &run);
  session->templates = run.templates;
  run.templates = 0;
  run.highlighter = 0;  // the session's from now on
  harvest_run(session, &run);
  build_run_end(&run);
  return session;
}

bool watch_next(WatchSession *session, Arena *arena, WatchRebuild *rebuild, u64 deadline) {
  Pending pending = {};
  FileChangeList changes = file_changes_wait(arena, &session->cursor, deadline);
  if (!note_changes(session, arena, &pending, &changes)) return false;
  u64 first = clock_us();
  u64 last = first;
  u64 longest = first + (u64)WATCH_LONGEST_WAIT_MS * 1000;
  for (;;) {
    u64 now = clock_us();
    u64 settled = last + session->periods.settle_ms * 1000;
    u64 quiet = last + session->periods.quiet_ms * 1000;
    if (now >= longest || now >= quiet) break;
    if (now >= settled && saves_look_finished(&pending)) break;
    u64 until = MIN(now < settled ? settled : quiet, longest);
    changes = file_changes_wait(arena, &session->cursor, until);
    if (note_changes(session, arena, &pending, &changes)) last = clock_us();
  }
  return rebuild_run(session, arena, &pending, rebuild);
}

void watch_end(WatchSession *session) {
  document_helpers_release(session->helpers);
  site_templates_release(session->templates);
  code_highlighter_close(session->shape.highlighter);
  arena_release(session->state.arena);
  arena_release(session->pages);
  arena_release(session->inputs_arena);
  arena_release(session->plan_arena);
  arena_release(session->arena);
}

String watch_html_folder(const WatchSession *session) { return session->html_folder; }

WatchPeriods watch_periods(void) {
  String setting = trim(environment_value("ZET_WATCH_QUIET_MS"));
  bool digits = setting.size > 0 && setting.size < 6;
  for (u64 i = 0; i < setting.size && digits; ++i) digits = char_is_digit(setting.data[i]);
  if (!digits) return WatchPeriods{WATCH_SETTLE_MS, WATCH_QUIET_MS};
  u64 ms = parse_unsigned(setting, 10);
  return WatchPeriods{ms, ms};
}

int watch_site(const BuildOptions *options) {
  stop_signals_catch();
  int status = 0;
  WatchSession *session = watch_start(options, watch_periods(), &status);
  console_print("  watching %.*s for changes (Ctrl+C stops)\n", (int)options->target_path.size,
                (const char *)options->target_path.data);
  console_flush();
  Arena *arena = arena_create_sized(GB(1), KB(64));
  while (!stop_requested()) {
    WatchRebuild rebuild;
    watch_next(session, arena, &rebuild, clock_us() + 200 * 1000);
    arena_pop_to(arena, 0);
  }
  arena_release(arena);
  watch_end(session);
  console_print("  stopped.\n");
  console_print("  All done. program terminated.");
  return 0;
}
