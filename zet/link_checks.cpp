/*
 * Walks the two link lists that parsing left in the parser's result, so it must run once those
 * lists are filled. Local links are settled here, by flags on their nodes. Remote links are only
 * handed on, and their nodes stay unchanged. Both passes turn byte offsets into lines and columns
 * with a cursor of their own.
 */
#include "zet/link_checks.h"

#include "foundation/format.h"
#include "links/url_checks.h"
#include "links/link_paths.h"
#include "platform/files.h"

// A local link whose file is missing is marked broken; the current parser
// also lists it with the build's wrong file paths as
// "name:line:column\n\t <resolved path>".
static void check_local_links(Parser *p) {
  const ParseOptions *options = p->options;
  LineCursor cursor = line_cursor(p->source);
  String name = file_name(p->path);
  // Without a list to write to, or in another dialect, a missing file still gets its flag but no
  // message.
  bool record = options->dialect == DialectCurrent && options->wrong_paths;
  Arena *arena = options->wrong_paths_arena ? options->wrong_paths_arena : p->arena;
  for (DocNodeRef *ref = p->result.local_links.first; ref; ref = ref->next) {
    DocNode *link = ref->node;
    // The message is built in arena while the resolved path is in scratch, so the two must differ
    // or scratch_end could release the message.
    ArenaMark scratch = scratch_begin_avoiding(arena);
    String resolved = site_file_path(scratch.arena, link->text, 1, options->site_root);
    // An empty resolved path counts as missing without a file system lookup.
    bool exists = resolved.size && file_exists(resolved);
    if (exists) {
      link->flags |= DocFlag::LinkLocal;
    } else {
      link->flags |= DocFlag::LinkBroken;
      if (record) {
        LineColumn at = line_cursor_locate(&cursor, link->offset);
        String message = string_format(arena, "%S:%lld:%lld\n\t %S", name, (long long)at.line, (long long)at.column,
                                       resolved);
        diag_add(arena, options->wrong_paths, link, link->offset, DiagnosticWarning, message);
      }
    }
    scratch_end(scratch);
  }
}

// Each remote link goes to the URL checkers with its place in the document
// as "path:line:column:offset".
static void submit_remote_links(Parser *p) {
  UrlSubmitFunction *submit = p->options->submit_url ? p->options->submit_url : url_check_submit;
  LineCursor cursor = line_cursor(p->source);
  for (DocNodeRef *ref = p->result.remote_links.first; ref; ref = ref->next) {
    DocNode *link = ref->node;
    LineColumn at = line_cursor_locate(&cursor, link->offset);
    ArenaMark scratch = scratch_begin_avoiding(p->arena);
    UrlCheck check = {};
    check.url = link->text;
    check.location = string_format(scratch.arena, "%S:%lld:%lld:%llu", p->path, (long long)at.line,
                                   (long long)at.column, (unsigned long long)link->offset);
    // The location text lives in scratch memory, so it is only good until scratch_end below.
    submit(check, DEADLINE_NONE);
    scratch_end(scratch);
  }
}

void check_document_links(Parser *p) {
  if (p->options->check_file_paths) check_local_links(p);
  if (p->options->check_urls && p->options->dialect == DialectCurrent) submit_remote_links(p);
}
