#include "site/images.h"

#include "foundation/format.h"
#include "foundation/url.h"
#include "platform/files.h"
#include "site/addresses.h"

// ---- Sizes read from image files ----

static u32 read_u16_be(String bytes, u64 at) { return ((u32)bytes.data[at] << 8) | bytes.data[at + 1]; }

static u32 read_u32_be(String bytes, u64 at) { return (read_u16_be(bytes, at) << 16) | read_u16_be(bytes, at + 2); }

ImageDimensions jpeg_dimensions_from_bytes(String bytes) {
  ImageDimensions size = {};
  u64 at = 0;
  while (at + 1 < bytes.size) {
    if (bytes.data[at] != 0xFF) {
      at += 1;
      continue;
    }
    u8 marker = bytes.data[at + 1];
    if (marker == 0xC0 || marker == 0xC2) {
      // Start of frame (baseline or progressive): height, then width.
      if (at + 9 > bytes.size) break;
      size.height = read_u16_be(bytes, at + 5);
      size.width = read_u16_be(bytes, at + 7);
      at += 10;
    } else if (marker == 0xE0) {
      at += 17;  // application segment 0 (JFIF header)
    } else {
      at += 1;
    }
  }
  return size;
}

ImageDimensions png_dimensions_from_bytes(String bytes) {
  static const u8 signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  ImageDimensions size = {};
  if (bytes.size < 24 || memcmp(bytes.data, signature, 8) != 0) return size;
  if (!string_equal(substring(bytes, IndexRange{12, 16}), S("IHDR"))) return size;
  size.width = read_u32_be(bytes, 16);
  size.height = read_u32_be(bytes, 20);
  return size;
}

ImageDimensions jpeg_dimensions(Arena *arena, String path) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  ImageDimensions size = jpeg_dimensions_from_bytes(file_read_all(scratch.arena, path));
  scratch_end(scratch);
  return size;
}

ImageDimensions png_dimensions(Arena *arena, String path) {
  ArenaMark scratch = scratch_begin_avoiding(arena);
  ImageDimensions size = png_dimensions_from_bytes(file_read_all(scratch.arena, path));
  scratch_end(scratch);
  return size;
}

// ---- The image element ----

static constexpr StringLiteral k_jpeg_extensions[] = {
    "jpeg",
    "jpg",
    "jpe",
    "jfif",
    "jif",
    "jfi",
};

static bool has_jpeg_extension(String path) {
  String extension = file_extension(path);
  for (StringLiteral candidate : k_jpeg_extensions) {
    if (string_equal(extension, string_from_literal(candidate))) return true;
  }
  return false;
}

// A local path as the running-text rules define it: a drive path or a path
// that starts with "/", without blanks.
static bool is_local_path(String s) {
  bool drive = s.size >= 2 && char_is_letter(s.data[0]) && s.data[1] == ':';
  bool rooted = string_find(s, S("/"), 0, 0) == 0;
  return (drive || rooted) && string_find(s, S(" "), 0, 0) >= s.size;
}

static bool is_remote_url(String s) { return url_is_remote(url_parts(s)); }

// A remote address is written as it is; anything else is a path of the site.
static String image_source(Arena *arena, const SiteOptions *options, DocNode *word) {
  String text = word->text;
  if (options->file_checks) {
    bool accepted = (word->flags & DocFlag::Quoted) && (is_local_path(text) || is_remote_url(text));
    if (!accepted) return String{};
  }
  return is_remote_url(text) ? string_copy(arena, text) : page_address(arena, options, text);
}

// The size of the image file the word names; zero for a remote image and
// for a file that is neither JPEG nor PNG.
static ImageDimensions read_image_file_size(Arena *arena, const SiteOptions *options, String text) {
  if (text.size == 0 || is_remote_url(text)) return ImageDimensions{};
  bool jpeg = has_jpeg_extension(text);
  bool png = string_equal(file_extension(text), S("png"));
  if (!jpeg && !png) return ImageDimensions{};
  ArenaMark scratch = scratch_begin_avoiding(arena);
  String path = page_address_file(scratch.arena, options, text);
  ImageDimensions size = jpeg ? jpeg_dimensions(scratch.arena, path) : png_dimensions(scratch.arena, path);
  scratch_end(scratch);
  return size;
}

struct ImageDescription {
  String width;
  String height;
  String alternative;
};

// "640x480" or "640X480": exactly two pieces once empty ones are dropped.
static void read_size_word(Arena *arena, String text, ImageDescription *out) {
  StringList pieces = string_split_by(arena, text, S("xX"), 0);
  if (pieces.count != 2) return;
  out->width = pieces.first->string;
  out->height = pieces.last->string;
}

// The size written in an image word's description, if any: its first word,
// when that is not quoted.
static bool has_written_size(Arena *arena, DocNode *word) {
  DocNode *desc = word->first_child;
  if (node_is_nil(desc) || desc->kind != DocKind::Desc) return false;
  DocNode *first = desc->first_child;
  if (node_is_nil(first) || first->kind != DocKind::Word || (first->flags & DocFlag::Quoted)) return false;
  ImageDescription description = {};
  read_size_word(arena, first->text, &description);
  return description.width.size != 0;
}

ImageSizes read_image_sizes(Arena *arena, const SiteOptions *options, const ParseResult *document) {
  ImageSizes sizes = {};
  u64 images = 0;
  for (DocNodeRef *ref = document->local_links.first; ref; ref = ref->next) {
    images += (ref->node->flags & DocFlag::LinkUnderscored) != 0;
  }
  if (images == 0) return sizes;
  sizes.at = PUSH_ARRAY(arena, ImageSize, images);
  ArenaMark scratch = scratch_begin_avoiding(arena);
  for (DocNodeRef *ref = document->local_links.first; ref; ref = ref->next) {
    DocNode *word = ref->node;
    if (!(word->flags & DocFlag::LinkUnderscored) || has_written_size(scratch.arena, word)) continue;
    if (image_size_of(&sizes, word->text).width) continue;
    ImageDimensions size = read_image_file_size(scratch.arena, options, word->text);
    if (size.width && size.height) sizes.at[sizes.count++] = ImageSize{word->text, size};
  }
  scratch_end(scratch);
  return sizes;
}

ImageDimensions image_size_of(const ImageSizes *sizes, String text) {
  if (!sizes) return ImageDimensions{};
  for (u64 i = 0; i < sizes->count; ++i) {
    if (string_equal(sizes->at[i].text, text)) return sizes->at[i].size;
  }
  return ImageDimensions{};
}

// Walks the description, moving *current onto each of its words.
static ImageDescription read_description(Arena *arena, HtmlNode *img, DocNode **current) {
  ImageDescription description = {};
  DocNode *desc = (*current)->first_child;
  if (node_is_nil(desc) || desc->kind != DocKind::Desc) return description;
  *current = desc;
  for (DocNode *word = desc->first_child; !node_is_nil(word); word = word->next) {
    *current = word;
    if (word->kind != DocKind::Word) continue;
    if (word->flags & DocFlag::Quoted) {
      String text = word->text;
      description.alternative = text.size >= 2 ? substring(text, IndexRange{1, text.size - 1}) : String{};
      attribute_set(arena, img, AttributeIdAlt, description.alternative);
    } else if (word == desc->first_child) {
      read_size_word(arena, word->text, &description);
    }
  }
  return description;
}

HtmlNode *image_element(Arena *arena, const SiteOptions *options, const ImageSizes *sizes, DocNode **current) {
  DocNode *word = *current;
  HtmlNode *img = element_new_by_id(arena, TagIdImg, String{}, word->offset);
  attribute_set(arena, img, AttributeIdSrc, image_source(arena, options, word));
  ImageDescription description = read_description(arena, img, current);
  if (description.width.size == 0) {
    ImageDimensions size = image_size_of(sizes, word->text);
    if (size.width && size.height) {
      description.width = string_format(arena, "%u", size.width);
      description.height = string_format(arena, "%u", size.height);
    }
  }
  attribute_set(arena, img, AttributeIdWidth, description.width);
  attribute_set(arena, img, AttributeIdHeight, description.height);
  if (description.width.size) {
    attribute_set(arena, img, AttributeIdStyle, string_format(arena, "max-width:%Spx", description.width));
  }
  attribute_set(arena, img, AttributeIdDataTitle, description.alternative);
  attribute_set(arena, img, AttributeIdDraggable, S("false"));
  return img;
}
