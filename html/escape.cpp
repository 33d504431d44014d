#include "html/escape.h"

#include "foundation/text.h"

// The character reference that stands for a byte, or an empty text when the
// byte stands for itself.
static String reference_for(u8 byte) {
  switch (byte) {
    case '&': return S("&amp;");
    case '<': return S("&lt;");
    case '>': return S("&gt;");
    case '"': return S("&quot;");
    default: return String{};
  }
}

static String quote_reference_for(u8 byte) { return byte == '"' ? S("&quot;") : String{}; }

// The text with every byte that has a reference replaced by it; the text
// itself when none has one.
static String escape_with(Arena *arena, String text, String (*reference_of)(u8)) {
  u64 extra = 0;
  for (u64 i = 0; i < text.size; ++i) {
    String reference = reference_of(text.data[i]);
    if (reference.size) extra += reference.size - 1;
  }
  if (extra == 0) return text;
  u8 *out = PUSH_ARRAY_NO_ZERO(arena, u8, text.size + extra + 1);
  u64 size = 0;
  for (u64 i = 0; i < text.size; ++i) {
    String reference = reference_of(text.data[i]);
    if (reference.size) {
      memcpy(out + size, reference.data, reference.size);
      size += reference.size;
    } else {
      out[size++] = text.data[i];
    }
  }
  out[size] = 0;
  return String{out, size};
}

String markup_escape(Arena *arena, String text) { return escape_with(arena, text, reference_for); }

String attribute_quote_escape(Arena *arena, String text) { return escape_with(arena, text, quote_reference_for); }

// ---- Characters XML cannot carry ----

static const u8 g_replacement_character[] = {0xEF, 0xBF, 0xBD};

static u32 encoded_length(u32 code_point) {
  if (code_point < 0x80) return 1;
  if (code_point < 0x800) return 2;
  if (code_point < 0x10000) return 3;
  return 4;
}

// The Char production of XML 1.0, reached by a shortest UTF-8 form.
static bool is_xml_character(DecodedCodePoint decoded) {
  u32 c = decoded.code_point;
  if (c == CODE_POINT_INVALID || encoded_length(c) != decoded.consumed) return false;
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// The text with every character XML cannot carry replaced; the text itself
// when it has none.
static String xml_characters(Arena *arena, String text) {
  u64 first_bad = text.size;
  for (u64 i = 0; i < text.size;) {
    DecodedCodePoint decoded = utf8_decode(text.data + i, text.size - i);
    if (!is_xml_character(decoded)) {
      first_bad = i;
      break;
    }
    i += decoded.consumed;
  }
  if (first_bad == text.size) return text;
  // Each bad byte gives at most three bytes.
  u8 *out = PUSH_ARRAY_NO_ZERO(arena, u8, text.size * 3 + 1);
  memcpy(out, text.data, first_bad);
  u64 size = first_bad;
  for (u64 i = first_bad; i < text.size;) {
    DecodedCodePoint decoded = utf8_decode(text.data + i, text.size - i);
    if (is_xml_character(decoded)) {
      memcpy(out + size, text.data + i, decoded.consumed);
      size += decoded.consumed;
    } else {
      memcpy(out + size, g_replacement_character, sizeof(g_replacement_character));
      size += sizeof(g_replacement_character);
    }
    i += decoded.consumed;
  }
  out[size] = 0;
  return String{out, size};
}

String xml_escape(Arena *arena, String text) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  String characters = xml_characters(scratch.arena, text);
  String escaped = markup_escape(arena, characters);
  if (escaped.data == characters.data && characters.data != text.data) escaped = string_copy(arena, characters);
  scratch_end(scratch);
  return escaped;
}
