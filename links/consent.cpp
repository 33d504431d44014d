/*
 * Builds the consent form's POST and sends it through the HTTP client. The request function picks
 * the endpoint, derives the header block from it, makes the body from a fixed field table and
 * passes both on in one synchronous call. Headers and body live in scratch memory that must last
 * until that call returns; the result lives in the caller's arena.
 */
#include "links/consent.h"

#include "foundation/format.h"
#include "platform/startup.h"

// The page the consent form returns to: one video page, whose query names the
// video and then gives cbrd=1 twice, as the service's own form does.
#define CONSENT_CONTINUE_ADDRESS "https://www.youtube.com/watch?v=jNQXAC9IVRw&cbrd=1&cbrd=1"

// Goes out through the accept option, so the header tables below must not hold an Accept line too,
// or it would be sent twice.
#define CONSENT_ACCEPT "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,*/*;q=0.8"

struct FormField {
  StringLiteral name;
  StringLiteral value;  // empty: the continue address
};

// Row order is the order in the body. Names and values are written unencoded, so a new row may
// hold only characters that can stand as they are in a form body.
static constexpr FormField kConsentForm[] = {
    {"gl", "FR"},
    {"m", "0"},
    {"app", "0"},
    {"pc", "yt"},
    {"continue", ""},
    {"x", "6"},
    {"bl", "boq_identityfrontenduiserver_20240910.08_p1"},
    {"hl", "en"},
    {"src", "1"},
    {"cm", "2"},
    {"set_eom", "true"},
};

// Lines 2 on of the header block; line 1 (Host), Referer and Origin are made
// from the endpoint.
static constexpr StringLiteral kHeadersBeforeReferer[] = {
    "Accept-Language: en-US,en;q=0.5",
    "Accept-Encoding: identity",
};

// consent_request leaves the content_type option empty, so this line is what sets the type; the
// client sees it and does not switch the header off.
static constexpr StringLiteral kHeadersAfterReferer[] = {
    "Content-Type: application/x-www-form-urlencoded",
};

static constexpr StringLiteral kHeadersAfterOrigin[] = {
    "DNT: 1",
    "Sec-GPC: 1",
    "Connection: keep-alive",
    "Upgrade-Insecure-Requests: 1",
    "Sec-Fetch-Dest: document",
    "Sec-Fetch-Mode: navigate",
    "Sec-Fetch-Site: none",
    "Sec-Fetch-User: ?1",
    "Priority: u=0, i",
    "Pragma: no-cache",
    "Cache-Control: no-cache",
    "TE: trailers",
};

// An empty variable counts as unset. A replacement also changes the Host, Referer and Origin
// lines, which are derived from it.
String consent_endpoint(void) {
  String replacement = environment_value("ZET_CONSENT_URL");
  if (replacement.size) return replacement;
  return S(CONSENT_DEFAULT_ENDPOINT);
}

static bool is_unreserved(u8 c) {
  return char_is_letter(c) || char_is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Works byte by byte, so a multi-byte character gives one escape per byte: "a b&" becomes
// "a%20b%26". A "%" is escaped too, so text that is already encoded would be encoded twice.
String percent_encode(Arena *arena, String text) {
  StringList pieces = {};
  ArenaMark scratch = scratch_begin_avoiding(arena);
  for (u64 i = 0; i < text.size; ++i) {
    u8 c = text.data[i];
    if (is_unreserved(c)) {
      list_push(scratch.arena, &pieces, substring(text, IndexRange{i, i + 1}));
    } else {
      list_push_format(scratch.arena, &pieces, "%%%02X", (unsigned)c);
    }
  }
  // The join must come before scratch_end, as the list and its escapes live in scratch memory.
  String encoded = string_join(arena, &pieces, 0);
  scratch_end(scratch);
  return encoded;
}

String consent_form_body(Arena *arena) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  StringList fields = {};
  for (const FormField &field : kConsentForm) {
    String value = string_from_literal(field.value);
    // Unencoded, the "&" and "=" inside the address would split it into further form fields;
    // encoded, "&cbrd=1" becomes "%26cbrd%3D1".
    if (value.size == 0) value = percent_encode(scratch.arena, S(CONSENT_CONTINUE_ADDRESS));
    list_push_format(scratch.arena, &fields, "%S=%S", string_from_literal(field.name), value);
  }
  JoinParts parts = {S(""), S("&"), S("")};
  String body = string_join(arena, &fields, &parts);
  scratch_end(scratch);
  return body;
}

// Scheme and host of the endpoint, with its port when it names one.
static String endpoint_origin(Arena *arena, UrlParts endpoint) {
  if (endpoint.port_text.size) return string_format(arena, "%S%S:%S", endpoint.scheme, endpoint.host, endpoint.port_text);
  return string_format(arena, "%S%S", endpoint.scheme, endpoint.host);
}

static void push_lines(Arena *arena, StringList *lines, const StringLiteral *rows, u64 count) {
  for (u64 i = 0; i < count; ++i) list_push(arena, lines, string_from_literal(rows[i]));
}

String consent_header_block(Arena *arena, String endpoint) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  UrlParts parts = url_parts(endpoint);
  String origin = endpoint_origin(scratch.arena, parts);
  StringList lines = {};
  // The client drops the first line of the block, so this line has to stay first; without it
  // Accept-Language would be lost.
  list_push_format(scratch.arena, &lines, "Host: %S", parts.host);
  push_lines(scratch.arena, &lines, kHeadersBeforeReferer, ARRAY_COUNT(kHeadersBeforeReferer));
  list_push_format(scratch.arena, &lines, "Referer: %S/", origin);
  push_lines(scratch.arena, &lines, kHeadersAfterReferer, ARRAY_COUNT(kHeadersAfterReferer));
  list_push_format(scratch.arena, &lines, "Origin: %S", origin);
  push_lines(scratch.arena, &lines, kHeadersAfterOrigin, ARRAY_COUNT(kHeadersAfterOrigin));
  // The client splits the block at CR LF again, so the separator must match.
  JoinParts join = {S(""), S("\r\n"), S("")};
  String block = string_join(arena, &lines, &join);
  scratch_end(scratch);
  return block;
}

RequestResult consent_request(Arena *arena) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  String endpoint = consent_endpoint();
  RequestOptions options = {};
  options.method = MethodPost;
  options.accept = S(CONSENT_ACCEPT);
  options.extra_headers = consent_header_block(scratch.arena, endpoint);
  // The first answer is the result, even when it is a redirect.
  options.exact = 1;
  // The transfer stops at the first body byte, which the client counts as success once the head is
  // complete, so the result has a head and an empty body.
  options.read_body = 0;
  RequestResult result = http_request(arena, endpoint, consent_form_body(scratch.arena), &options);
  scratch_end(scratch);
  return result;
}
