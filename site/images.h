// Images: a link word marked with "_" becomes an img element. Its optional
// description in parentheses is no page text: a quoted word is the
// alternative text and a first word like "640x480" the size. Without a
// written size the size is that of the image file itself (the start of
// frame of a JPEG, the IHDR header of a PNG), which the program reads
// before the page is rendered (read_image_sizes) and hands in with the
// page context; when neither gives one the img carries no size at all, so
// the browser shows the image as it is.
#pragma once

#include "site/records.h"


// Scans JPEG bytes for start-of-frame markers; the last one counts.
ImageDimensions jpeg_dimensions_from_bytes(String bytes);
// The IHDR size of PNG bytes; zero when the signature or header is missing.
ImageDimensions png_dimensions_from_bytes(String bytes);
// Read the whole file; a file that cannot be read gives 0 and 0.
ImageDimensions jpeg_dimensions(Arena *arena, String path);
ImageDimensions png_dimensions(Arena *arena, String path);

// The sizes of the image files a document's image words name, by the
// words' texts: each local JPEG or PNG image without a written size, read
// from the file under the site (0 and 0 when it cannot be read). Remote
// images and other files get none.
ImageSizes read_image_sizes(Arena *arena, const SiteOptions *options, const ParseResult *document);
// The size read for an image word's text; 0 and 0 when none was.
ImageDimensions image_size_of(const ImageSizes *sizes, String text);

// The img for an image word, its size from the description or else from
// the sizes given (null: none). When the word has a description, *current
// is moved onto the description's last word (onto the description itself
// when it holds none), so the caller's walk resumes after it.
// With file checks on, only a quoted local path or remote URL gives a source.
HtmlNode *image_element(Arena *arena, const SiteOptions *options, const ImageSizes *sizes, DocNode **current);
