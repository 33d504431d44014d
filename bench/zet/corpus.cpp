/*
 * Builds a synthetic corpus by appending whole documents to two strings, one per markup language,
 * until the first is long enough. One xorshift generator drives every choice, and each block
 * writer appends to both strings as it goes, so structure and words match while the syntax
 * differs. A document is a header, then sections of randomly picked blocks, then footnote
 * definitions. The generator must be seeded with a nonzero state before the first draw.
 */
#include "corpus.h"

#include <vector>

namespace {

// Xorshift generator with 64 bits of state. Zero is a fixed point: every shift and xor of it gives
// zero again, so the state must start nonzero.
struct Random {
  uint64_t state;
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  // Gives 0 to n - 1; n must not be zero, as it is the divisor.
  uint64_t below(uint64_t n) { return next() % n; }
  bool chance(int percent) { return below(100) < (uint64_t)percent; }
};

// UTF-8 bytes are written as hex escapes. One literal is split before its final "e", which is a
// hex digit and would otherwise be read as part of the escape.
const char *const kWords[] = {
    "the",    "parser",   "reads",  "every",    "token",  "once",      "and",     "builds",   "a",
    "tree",   "of",       "nodes",  "with",     "levels", "headings",  "quotes",  "lists",    "tables",
    "site",   "page",     "link",   "checks",   "while",  "writing",   "notes",   "caf\xC3\xA9",
    "na\xC3\xAFve", "stra\xC3\x9F" "e", "data",   "fast",   "small",   "structure", "markup",  "author",
    "text",   "section",  "words",  "example",  "output", "context",   "header",  "footnote", "inline",
};

// Draw a random value once and append it to both strings; a second draw for the other language
// would make the texts diverge.
struct Writer {
  Random random;
  std::string zet;
  std::string md;
  int footnotes = 0;

  std::string word() { return kWords[random.below(sizeof(kWords) / sizeof(kWords[0]))]; }

  // Running text: plain words with now and then a marked-up span, written
  // in each language's own syntax.
  void text(int count, bool allow_footnote) {
    for (int i = 0; i < count; ++i) {
      if (i) {
        zet += ' ';
        md += ' ';
      }
      // The pick is a percentage tested against rising limits: 0 to 3 gives the first span, 4 to 7
      // the second, and 17 to 99 a plain word. With footnotes disallowed, a pick of 14 falls
      // through to the comma case.
      uint64_t pick = random.below(100);
      std::string w = word();
      if (pick < 4) {
        zet += "_" + w + "_";
        md += "**" + w + "**";
      } else if (pick < 8) {
        zet += "__" + w + "__";
        md += "*" + w + "*";
      } else if (pick < 11) {
        zet += "`" + w + " < x`";
        md += "`" + w + " < x`";
      } else if (pick < 13) {
        std::string url = "https://example.com/" + w + "/" + std::to_string(random.below(1000));
        zet += "\"" + url + "\"(" + w + " page)";
        md += "[" + w + " page](" + url + ")";
      } else if (pick < 14) {
        zet += "_\"/img/" + w + ".png\"(300, left)";
        md += "![" + w + "](/img/" + w + ".png)";
      } else if (pick < 15 && allow_footnote) {
        footnotes += 1;
        // Numbers stay within 1 to 200: the first reference is 2, the 199th is 200 and the 200th
        // wraps to 1. The count carries on from document to document.
        zet += w + "[*" + std::to_string(footnotes % 200 + 1) + "]";
        md += w + "[^" + std::to_string(footnotes % 200 + 1) + "]";
      } else if (pick < 17) {
        zet += w + ",";
        md += w + ",";
      } else {
        zet += w;
        md += w;
      }
    }
  }

  void line_end() {
    zet += '\n';
    md += '\n';
  }

  void header() {
    zet += "``\ntitle: ";
    md += "---\ntitle: ";
    text(4, false);
    zet += "\nauthor: Someone\ncreation_date: 2024-01-31\nstatus: published\n``\n";
    md += "\nauthor: Someone\ndate: 2024-01-31\n---\n\n";
  }

  void heading(int depth) {
    zet += std::string(depth * 4, ' ');
    md += std::string(depth + 1, '#') + " ";
    text(2 + (int)random.below(5), false);
    line_end();
    md += '\n';
  }

  // Depth becomes indentation in ZET only, 2 spaces at depth 0 and 6 at depth 1. Markdown stays
  // flush left, where 4 or more spaces could start a code block.
  void paragraph(int depth) {
    int lines = 1 + (int)random.below(3);
    for (int i = 0; i < lines; ++i) {
      zet += std::string(depth * 4 + 2, ' ');
      text(8 + (int)random.below(12), true);
      line_end();
    }
    md += '\n';
  }

  void list() {
    bool numbered = random.chance(60);
    int items = 3 + (int)random.below(6);
    for (int i = 0; i < items; ++i) {
      if (numbered) {
        zet += std::to_string(i + 1) + ". ";
        md += std::to_string(i + 1) + ". ";
      } else {
        zet += std::string(1, (char)('a' + i % 8)) + ". ";
        md += "- ";
      }
      text(3 + (int)random.below(8), false);
      line_end();
      if (random.chance(20)) {
        zet += "  1. ";
        // Markdown nests by the width of the parent's marker: 3 columns for "1. ", 2 for "- ".
        md += numbered ? "   1. " : "  1. ";
        text(3, false);
        line_end();
      }
    }
    md += '\n';
  }

  void quote() {
    int lines = 1 + (int)random.below(3);
    for (int i = 0; i < lines; ++i) {
      zet += "> ";
      md += "> ";
      text(6 + (int)random.below(8), false);
      line_end();
    }
    md += '\n';
  }

  void code() {
    zet += "```\n";
    md += "```\n";
    int lines = 2 + (int)random.below(6);
    for (int i = 0; i < lines; ++i) {
      std::string line = std::string(random.below(3) * 2, ' ') + "int " + word() + " = f(" +
                         std::to_string(random.below(100)) + ");";
      zet += line + "\n";
      md += line + "\n";
    }
    zet += "```\n";
    md += "```\n\n";
  }

  void table() {
    const int width = 12;
    int columns = 2 + (int)random.below(3);
    int rows = 2 + (int)random.below(4);
    // Pads to exactly 12 bytes: "tree" gets one space before and seven after. Length counts bytes,
    // so an accented word shows narrower.
    auto cell = [&](std::string s) {
      if (s.size() > (size_t)width - 2) s.resize(width - 2);
      return " " + s + std::string(width - 1 - s.size(), ' ');
    };
    // Matches a row's byte length: 2 columns give 2 * 13 - 1 = 25 dashes between bars, 27 in all.
    std::string border = "|" + std::string(columns * (width + 1) - 1, '-') + "|\n";
    zet += border;
    // Row 0 is the heading row, hence rows + 1 passes; Markdown needs its delimiter line straight
    // after it.
    for (int r = 0; r <= rows; ++r) {
      zet += "|";
      md += "|";
      for (int c = 0; c < columns; ++c) {
        std::string w = word();
        zet += cell(w) + "|";
        md += " " + w + " |";
      }
      zet += "\n";
      md += "\n";
      if (r == 0) {
        md += "|";
        for (int c = 0; c < columns; ++c) md += "---|";
        md += "\n";
      }
      zet += border;
    }
    md += '\n';
  }

  void footnote_definitions() {
    for (int i = 1; i <= 3; ++i) {
      zet += "[*" + std::to_string(i) + "] ";
      md += "[^" + std::to_string(i) + "]: ";
      text(6, false);
      line_end();
    }
    md += '\n';
  }

  void document() {
    header();
    int sections = 3 + (int)random.below(4);
    for (int s = 0; s < sections; ++s) {
      heading(0);
      paragraph(0);
      int blocks = 3 + (int)random.below(5);
      for (int b = 0; b < blocks; ++b) {
        uint64_t pick = random.below(100);
        if (pick < 30) {
          paragraph(0);
        } else if (pick < 42) {
          heading(1);
          paragraph(1);
        } else if (pick < 56) {
          list();
        } else if (pick < 66) {
          quote();
        } else if (pick < 76) {
          code();
        } else if (pick < 86) {
          table();
        } else if (pick < 90) {
          zet += "---\n";
          md += "\n---\n\n";
        } else {
          paragraph(0);
          zet += "Tasks [x] done [ ] open\n";
          md += "- [x] done\n- [ ] open\n\n";
        }
      }
    }
    footnote_definitions();
  }
};

}  // namespace

Corpus generate_corpus(uint64_t target_bytes, uint64_t seed) {
  Writer writer;
  // The state has no initial value of its own, so it is set before any draw; seed 0 is replaced by
  // a nonzero constant.
  writer.random.state = seed ? seed : 0x9E3779B97F4A7C15ull;
  while (writer.zet.size() < target_bytes) writer.document();
  return Corpus{writer.zet, writer.md};
}
