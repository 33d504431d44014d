#include "zet/mistakes.h"

#include "foundation/format.h"
#include "foundation/text.h"
#include "zet/metadata_keys.h"
#include "zet/metadata_values.h"

// Each check adds its warnings to a list of its own, in the order of the
// text; the lists are merged into the document's in that order at the end,
// so reporting stays one pass over the warnings.
static void warn(Parser *p, DiagnosticList *list, const DocNode *node, String message) {
  diag_add(p->arena, list, node, node->offset, DiagnosticWarning, message);
}

// The header's block is still open at the end: everything after the header
// went into it, and the page shows no body. Reported at the line that
// opens the header.
static void check_header_closed(Parser *p, DiagnosticList *out) {
  DocNode *header = p->result.document_context;
  if (!header) return;
  for (ParseContext *context = p->top; context; context = context->prev) {
    if (context->node != header) continue;
    warn(p, out, header, S("Header is not closed before the body."));
    return;
  }
}

static void check_date(Parser *p, DiagnosticList *out, const DocNode *keyword) {
  if (node_is_nil(keyword->first_child)) return;
  String text = keyword_value_text(p->arena, keyword);
  DateTime date = {};
  if (text.size && !real_date_from_text(text, &date)) {
    warn(p, out, keyword->first_child, string_format(p->arena, "\"%S\" is not a real date.", text));
  }
}

// An output path gives a page only when it is quoted and ends in ".html".
// Reported at the first word that is not quoted (or at the key when there
// is none) and at every quoted path that is no page.
static void check_output_path(Parser *p, DiagnosticList *out, const DocNode *keyword) {
  String unquoted = S("output_path value is not a quoted path: no page is written.");
  if (node_is_nil(keyword->first_child)) warn(p, out, keyword, unquoted);
  bool unquoted_seen = false;
  for (const DocNode *word = keyword->first_child; !node_is_nil(word); word = word->next) {
    if (!(word->flags & DocFlag::Quoted)) {
      if (!unquoted_seen) warn(p, out, word, unquoted);
      unquoted_seen = true;
      continue;
    }
    String path = strip_quotes(word->source_text);
    if (!string_ends_with(path, S(".html"))) {
      warn(p, out, word,
           string_format(p->arena, "output_path \"%S\" does not end in \".html\": no page is written.", path));
    }
  }
}

static void check_values(Parser *p, DiagnosticList *out) {
  for (DocNodeRef *ref = p->checked_values.first; ref; ref = ref->next) {
    if (ref->node->key_entry->number == KeyOutputPath) {
      check_output_path(p, out, ref->node);
    } else {
      check_date(p, out, ref->node);
    }
  }
}

// Footnotes and anchors by number: each written once, and every reference
// to one that is written.
static void check_references(Parser *p, DiagnosticList *footnotes_twice, DiagnosticList *anchors_twice,
                             DiagnosticList *missing) {
  bool footnote[256] = {};
  bool anchor[256] = {};
  for (DocNodeRef *ref = p->result.footnotes.first; ref; ref = ref->next) {
    u8 number = ref->node->level;
    if (footnote[number]) {
      warn(p, footnotes_twice, ref->node, string_format(p->arena, "Footnote [*%u] is written twice.", (u32)number));
    }
    footnote[number] = true;
  }
  for (DocNodeRef *ref = p->result.internal_links.first; ref; ref = ref->next) {
    u8 number = ref->node->level;
    if (anchor[number]) warn(p, anchors_twice, ref->node, string_format(p->arena, "Anchor [#%u]_ is set twice.", (u32)number));
    anchor[number] = true;
  }
  for (DocNodeRef *ref = p->references.first; ref; ref = ref->next) {
    const DocNode *reference = ref->node;
    u8 number = reference->level;
    if (reference->kind == DocKind::FootNoteReference && !footnote[number]) {
      warn(p, missing, reference, string_format(p->arena, "No footnote [*%u] for this reference.", (u32)number));
    } else if (reference->kind == DocKind::InternalLinkReference && !anchor[number]) {
      warn(p, missing, reference, string_format(p->arena, "No anchor [#%u]_ for this reference.", (u32)number));
    }
  }
}

void report_mistakes(Parser *p) {
  DiagnosticList found[5] = {};
  check_header_closed(p, &found[0]);
  check_values(p, &found[1]);
  check_references(p, &found[2], &found[3], &found[4]);
  for (DiagnosticList &list : found) diag_merge_by_offset(&p->result.diagnostics, &list);
}
