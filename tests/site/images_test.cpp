/*
 * Checks how an image's size is found and how its img element is built. Small JPEG and PNG headers
 * made in memory feed the byte readers directly, or are written under a temporary site so that
 * sizes are read from files. The element tests build document nodes by hand, without the parser,
 * and pass a cursor that image_element moves past whatever it consumed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "site/images.h"
#include "tests/site/render_test_support.h"

// The bytes of a JPEG header: SOI, a JFIF segment, a start of frame with the
// given height and width, and EOI.
static std::string jpeg_bytes(u32 width, u32 height, u8 frame_marker = 0xC0) {
  std::vector<u8> b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
  // The segment length 0x0011 is 17: itself 2, precision 1, height 2, width 2, component count 1
  // and three components of 3 bytes. Height comes before width, high byte first, so 640 by 480 is
  // written 01 E0 02 80.
  std::vector<u8> frame = {0xFF, frame_marker, 0x00, 0x11, 0x08, (u8)(height >> 8), (u8)height, (u8)(width >> 8), (u8)width,
                           0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
  b.insert(b.end(), frame.begin(), frame.end());
  b.push_back(0xFF);
  b.push_back(0xD9);
  return std::string(b.begin(), b.end());
}

// Only the signature and the IHDR chunk, with the checksum left at zero: enough for a reader that
// needs just the dimensions. Width comes first, each value as four bytes from the highest, so
// 70000 becomes 00 01 11 70.
static std::string png_bytes(u32 width, u32 height) {
  std::vector<u8> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (u32 v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back((u8)(v >> shift));
  }
  b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
  return std::string(b.begin(), b.end());
}

// In the joined case the scan has to go on past the first image's end marker to reach 33 by 44.
// The cut-short case passes its length of 5 because the literal contains a zero byte, which would
// otherwise end the string after two bytes.
TEST(ImageDimensions, JpegStartOfFrame) {
  struct Case {
    std::string bytes;
    u32 width, height;
  } cases[] = {
      {jpeg_bytes(640, 480), 640, 480},
      {jpeg_bytes(300, 1200, 0xC2), 300, 1200},       // progressive
      {jpeg_bytes(1, 2) + jpeg_bytes(33, 44), 33, 44},  // the last frame counts
      {std::string(), 0, 0},
      {std::string("\xFF\xC0\x00\x11\x08", 5), 0, 0},  // cut short: nothing read past the end
      {png_bytes(10, 20), 0, 0},
  };
  for (const Case &c : cases) {
    ImageDimensions size = jpeg_dimensions_from_bytes(str_of(c.bytes));
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
  }
}

TEST(ImageDimensions, PngHeader) {
  // 70000 does not fit in 16 bits, so a reader that used only the low two bytes would return 4464
  // here.
  ImageDimensions size = png_dimensions_from_bytes(str_of(png_bytes(70000, 3)));
  EXPECT_EQ(size.width, 70000u);
  EXPECT_EQ(size.height, 3u);
  size = png_dimensions_from_bytes(str_of(jpeg_bytes(5, 5)));
  EXPECT_EQ(size.width, 0u);
}

TEST(ImageDimensions, UnreadableFileGivesZero) {
  ArenaMark scratch = scratch_begin();
  ImageDimensions size = jpeg_dimensions(scratch.arena, S("/nonexistent/dir/a.jpg"));
  EXPECT_EQ(size.width, 0u);
  EXPECT_EQ(size.height, 0u);
  scratch_end(scratch);
}

// An image word "_\"text\"" with an optional description of words.
struct ImageWord {
  DocNode *word;
  // The node the cursor must rest on afterwards: the last description word, the Desc node if it
  // has no words, or the image word itself without a description.
  DocNode *last;
};

static ImageWord image_word(Arena *arena, const char *text, std::vector<std::pair<const char *, bool>> description, bool has_description = true) {
  String t = string_copy(arena, string_from_cstring(text));
  // Only a leading slash makes the link local; a relative "img/a.png" is flagged remote just like
  // a full address.
  u64 link = t.size && t.data[0] == '/' ? (u64)DocFlag::LinkLocal : (u64)DocFlag::LinkRemote;
  u64 flags = DocFlag::Quoted | DocFlag::LinkUnderscored | link;
  DocNode *word = node_new(arena, DocKind::Word, flags, t, t, 5);
  DocNode *parent = node_new(arena, DocKind::Paragraph, 0, String{}, String{}, 0);
  node_append(parent, word);
  // A following sibling, so that a cursor moved too far would land on a real node and fail the
  // comparison with last.
  node_append(parent, node_new(arena, DocKind::Word, 0, S("after"), S("after"), 40));
  DocNode *last = word;
  if (has_description) {
    DocNode *desc = node_new(arena, DocKind::Desc, 0, String{}, String{}, 10);
    node_append(word, desc);
    last = desc;
    for (auto &[w, quoted] : description) {
      String s = string_copy(arena, string_from_cstring(w));
      DocNode *d = node_new(arena, DocKind::Word, quoted ? (u64)DocFlag::Quoted : 0, s, s, 11);
      node_append(desc, d);
      last = d;
    }
  }
  return ImageWord{word, last};
}

class Images : public testing::Test {
 protected:
  void SetUp() override {
    root = make_temp_dir("images");
    // The tests append paths such as "html/img/a.png" straight to root, so it has to end in a
    // slash.
    if (root.back() != '/') root += "/";
    use_site(root);
  }
  std::string root;
};

// A size counts only as the first description word, with "x" or "X" between two numbers. After a
// quoted text, "640x480" is consumed but sets nothing, and "640x480x2" is no size at all. Quoted
// words supply both alt and data-title, without a size being needed.
TEST_F(Images, DescriptionGivesSizeAndAlternativeText) {
  ArenaMark scratch = scratch_begin();
  std::string src = "file://" + root.substr(0, root.size() - 1) + "/html/img/a.png";
  struct Case {
    std::vector<std::pair<const char *, bool>> description;
    std::string attributes;  // after src
  } cases[] = {
      {{{"640x480", false}, {"\"A cat\"", true}},
       " alt=\"A cat\"  width=\"640\"  height=\"480\"  style=\"max-width:640px\"  data-title=\"A cat\"  draggable=\"false\" "},
      {{{"640X480", false}}, " width=\"640\"  height=\"480\"  style=\"max-width:640px\"  draggable=\"false\" "},
      {{{"640x480x2", false}}, " draggable=\"false\" "},
      {{{"\"alt\"", true}, {"640x480", false}}, " alt=\"alt\"  data-title=\"alt\"  draggable=\"false\" "},
      {{}, " draggable=\"false\" "},
  };
  for (const Case &c : cases) {
    ImageWord w = image_word(scratch.arena, "/img/a.png", c.description);
    DocNode *current = w.word;
    // No sizes table is passed, so width and height can come only from the description.
    HtmlNode *img = image_element(scratch.arena, &test_site()->options, nullptr, &current);
    EXPECT_EQ(html_of(scratch.arena, img), "<img src=\"" + src + "\" " + c.attributes + ">");
    EXPECT_EQ(current, w.last) << "the walk resumes after the description";
  }
  scratch_end(scratch);
}

TEST_F(Images, SizeReadFromTheFileUnderTheSite) {
  ArenaMark scratch = scratch_begin();
  write_text_file(root + "html/img/photo.jpg", jpeg_bytes(1024, 768));
  write_text_file(root + "html/img/shot.png", png_bytes(320, 200));
  write_text_file(root + "html/img/upper.JPG", jpeg_bytes(1024, 768));
  struct Case {
    const char *text;
    const char *size;
  } cases[] = {
      {"/img/photo.jpg", "width=\"1024\"  height=\"768\"  style=\"max-width:1024px\"  "},
      {"img/photo.jpg", "width=\"1024\"  height=\"768\"  style=\"max-width:1024px\"  "},
      {"/img/shot.png", "width=\"320\"  height=\"200\"  style=\"max-width:320px\"  "},
      {"/img/upper.JPG", ""},  // the extension is compared as written
      {"/img/missing.jpg", ""},
  };
  for (const Case &c : cases) {
    ImageWord w = image_word(scratch.arena, c.text, {}, false);
    ParseResult document = {};
    // The list is filled by hand since nothing was parsed. Even "img/photo.jpg", flagged remote by
    // image_word, is listed here and gets its size.
    node_list_push(scratch.arena, &document.local_links, w.word);
    ImageSizes sizes = read_image_sizes(scratch.arena, &test_site()->options, &document);
    DocNode *current = w.word;
    std::string html = html_of(scratch.arena, image_element(scratch.arena, &test_site()->options, &sizes, &current));
    // The first quote followed by a space closes the src value. Adding 1 steps over the quote, so
    // the comparison starts at the two spaces before the next attribute and leaves the src path
    // out.
    size_t after_src = html.find("\" ", html.find("src=")) + 1;
    EXPECT_EQ(html.substr(after_src), "  " + std::string(c.size) + "draggable=\"false\" >") << c.text;
    EXPECT_EQ(current, w.word);
  }
  scratch_end(scratch);
}

// The relative "img/a.png" is the case that depends on file_checks: with checks on it gets no src,
// with checks off it resolves under html/ like a path with a leading slash. Remote addresses pass
// through unchanged either way.
TEST_F(Images, SourceByFilePathChecksAndRemoteAddress) {
  ArenaMark scratch = scratch_begin();
  struct Case {
    bool checks;
    const char *text;
    std::string src;  // empty: no src
  } cases[] = {
      {false, "https://example.com/a.png", "https://example.com/a.png"},
      {true, "https://example.com/a.png", "https://example.com/a.png"},
      {true, "/img/a.png", "file://" + root + "html/img/a.png"},
      {true, "img/a.png", ""},
      {false, "img/a.png", "file://" + root + "html/img/a.png"},
  };
  for (const Case &c : cases) {
    test_site()->options.file_checks = c.checks;
    ImageWord w = image_word(scratch.arena, c.text, {{"1x1", false}});
    DocNode *current = w.word;
    HtmlNode *img = image_element(scratch.arena, &test_site()->options, nullptr, &current);
    EXPECT_EQ(std_of(attribute_value(img, AttributeIdSrc)), c.src) << c.text;
  }
  // The option belongs to the shared test site, so it is left off whichever case ran last.
  test_site()->options.file_checks = false;
  scratch_end(scratch);
}
