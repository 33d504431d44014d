// zetbuild with strict, end to end: every likely mistake of an author is a
// warning in the three-line form at its line and column, any warning or
// error makes the exit status 1, and a run without strict prints and
// writes exactly what it did before.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fixture_site.h"

namespace {

// Builds small sites twice, first plain and then with strict, and holds the second run against the
// first. The plain run is the baseline for output, pages and exit status, while the expected text
// is put together from small helpers and a table of faulty documents. Both runs write into the
// same site folder, so whatever is needed from the plain run has to be kept before the strict one
// starts.
std::string summary(int parsed, int produced) {
  return "  ZET (parsing):    " + std::to_string(parsed) + " files processed.\n  HTML (production)  " +
         std::to_string(produced) + " HTML files produced.\n  All done. program terminated.";
}

// The place is path:line:column for a document and "command line" for an option. Each of the three
// lines ends in a line break, which the loop that strips warnings counts on.
std::string warning_lines(const std::string &message, const std::string &place) {
  return "warning: \ntoken: " + message + "\n" + place + "\n";
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Lines and columns count from 1. In note.zet the text line is the fifth, and two blanks, "A", a
// blank and "word" fill columns 1 to 8, so [*1] stands at column 9.
struct Mistake {
  const char *file;  // under docs/
  const char *text;
  const char *message;
  int line, column;
};

// An entry with empty text expects a further warning from a document given earlier, so these nine
// entries make eight files.
const Mistake k_mistakes[] = {
    {"key.zet", "``\ntitel: A page\noutput_path: \"key.html\"\n``\nBody\n",
     "Unknown header key \"titel\", did you mean title?", 2, 1},
    {"date.zet", "``\noutput_path: \"date.html\"\ncreation_date: 2024-13-45\n``\nBody\n",
     "\"2024-13-45\" is not a real date.", 3, 16},
    {"open.zet", "``\ntitle: Open\noutput_path: \"open.html\"\nBody\n  text\n",
     "Header is not closed before the body.", 1, 1},
    {"bare.zet", "``\noutput_path: blog/bare.html\n``\nBody\n",
     "output_path value is not a quoted path: no page is written.", 2, 14},
    {"htm.zet", "``\noutput_path: \"htm.htm\"\n``\nBody\n",
     "output_path \"htm.htm\" does not end in \".html\": no page is written.", 2, 14},
    {"note.zet", "``\noutput_path: \"note.html\"\n``\nBody\n  A word[*1] here.\n",
     "No footnote [*1] for this reference.", 5, 9},
    {"anchor.zet", "``\noutput_path: \"anchor.html\"\n``\nBody\n  See [#2] here.\n",
     "No anchor [#2]_ for this reference.", 5, 7},
    {"twice.zet", "``\noutput_path: \"twice.html\"\n``\nBody\n  a word[#1]_ and more[#1]_ x[*1]\n[*1] one\n[*1] two\n",
     "Anchor [#1]_ is set twice.", 5, 23},
    {"twice.zet", "", "Footnote [*1] is written twice.", 7, 1},
};

// bare.zet and htm.zet are left out, since their output_path values yield no page.
const char *k_pages[] = {"key.html", "date.html", "open.html", "note.html", "anchor.html", "twice.html"};

}  // namespace

TEST(StrictRun, EachMistakeIsAWarningAtItsPlaceAndNothingElseChanges) {
  FixtureSite site("strict_mistakes");
  for (const Mistake &m : k_mistakes) {
    // Writing the empty text would replace twice.zet and lose both of its mistakes.
    if (*m.text) site.doc(m.file, m.text);
  }
  RunResult plain = site.build();
  std::vector<std::string> plain_pages;
  // Read now, because the strict run writes the same paths again and the comparison would
  // otherwise set its pages against themselves.
  for (const char *page : k_pages) plain_pages.push_back(site.read(std::string("html/") + page));
  // Eight documents are parsed, but only six pages come out: the two with an unusable output_path
  // still count as processed.
  EXPECT_EQ(plain.output, "  mode: local\n" + summary(8, 6));
  EXPECT_EQ(plain.exit_status, 0);

  RunResult strict = site.build("strict");
  EXPECT_EQ(strict.exit_status, 1);
  for (const Mistake &m : k_mistakes) {
    std::string place = site.root + "/docs/" + m.file + ":" + std::to_string(m.line) + ":" + std::to_string(m.column);
    EXPECT_TRUE(contains(strict.output, warning_lines(m.message, place))) << m.message << "\n" << strict.output;
  }
  // The warnings are all the run adds.
  std::string rest = strict.output;
  for (size_t at = rest.find("warning: \n"); at != std::string::npos; at = rest.find("warning: \n")) {
    size_t end = at;
    // Each pass moves just past the next line break, so three passes span one whole warning. The
    // search then starts over on the shortened text until no warning is left.
    for (int lines = 0; lines < 3; ++lines) end = rest.find('\n', end) + 1;
    rest.erase(at, end - at);
  }
  // An error line, a changed count or a reordered line would survive the stripping and show up
  // here.
  EXPECT_EQ(rest, plain.output);
  for (size_t i = 0; i < plain_pages.size(); ++i) {
    EXPECT_EQ(site.read(std::string("html/") + k_pages[i]), plain_pages[i]) << k_pages[i];
  }
}

// A misspelt option: ignored as before without strict; with strict a
// warning names it, with the option meant, before the start-up lines.
TEST(StrictRun, UnknownOptionsAreNamedBeforeTheFirstDocument) {
  FixtureSite site("strict_options");
  site.doc("a.zet", "``\noutput_path: \"a.html\"\n``\nBody\n");
  RunResult plain = site.build("deploi ROOT_P=x allowed_host=a");
  EXPECT_EQ(plain.output, "  mode: local\n" + summary(1, 1));
  EXPECT_EQ(plain.exit_status, 0);
  RunResult strict = site.build("strict deploi ROOT_P=x allowed_host=a --colour");
  // Warnings follow the order of the arguments and come before the mode line. The dashes of
  // --colour are dropped from its name, and with no similar option it gets no suggestion.
  EXPECT_EQ(strict.output,
            warning_lines("Unknown option \"deploi\", did you mean deploy?", "command line") +
                warning_lines("Unknown option \"ROOT_P\", did you mean root_p?", "command line") +
                warning_lines("Unknown option \"allowed_host\", did you mean allowed_hosts?", "command line") +
                warning_lines("Unknown option \"colour\".", "command line") + plain.output);
  EXPECT_EQ(strict.exit_status, 1);
  // Leading dashes, a value of 0 and a bare name are all accepted spellings, so strict has nothing
  // to report.
  RunResult known = site.build("strict --deploy file_p_check=0 js wait_urls allowed_hosts=mysite.test");
  EXPECT_EQ(known.exit_status, 0) << known.output;
  EXPECT_FALSE(contains(known.output, "warning")) << known.output;
}

// With strict, anything reported fails the run; without it, nothing does.
TEST(StrictRun, AnyWarningOrErrorMakesTheExitStatusOne) {
  struct Case {
    const char *what;
    const char *document;
    const char *options;
    int plain_status, strict_status;
  } cases[] = {
      {"a clean document", "``\noutput_path: \"a.html\"\n``\nBody\n  text\n", "", 0, 0},
      {"an unexpected token", "``\noutput_path: \"a.html\"\n``\nBody\n  a ] b\n", "", 0, 1},
      {"a wrong file path", "``\noutput_path: \"a.html\"\n``\nBody\n  \"/missing.html\"\n", "file_p_check", 0, 1},
      {"an output path outside the site", "``\noutput_path: \"../../out.html\"\n``\nBody\n", "", 0, 1},
  };
  for (const Case &c : cases) {
    FixtureSite site("strict_status");
    site.doc("a.zet", c.document);
    RunResult plain = site.build(c.options);
    RunResult strict = site.build(std::string(c.options) + " strict");
    EXPECT_EQ(plain.exit_status, c.plain_status) << c.what << "\n" << plain.output;
    EXPECT_EQ(strict.exit_status, c.strict_status) << c.what << "\n" << strict.output;
    // These problems are reported without strict too, so the text stays equal and only the status
    // moves, as from 0 to 1 for the missing file.
    EXPECT_EQ(strict.output, plain.output) << c.what;
  }
  // A run stopped by a missing option.
  RunResult aborted = run_command(build_dir() + "/zetbuild root_p=/tmp strict");
  // No warning or error is printed here, yet strict turns the abort itself into status 1; the same
  // command without it gives 0.
  EXPECT_EQ(aborted.output, "  mode: local\n  No file to parse provided, use 'targ_p' argument\n  aborted");
  EXPECT_EQ(aborted.exit_status, 1);
  EXPECT_EQ(run_command(build_dir() + "/zetbuild root_p=/tmp").exit_status, 0);
}
