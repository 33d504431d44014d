// zetpress end to end, without link checks: the real program on small
// fixture sites in temporary folders. No test here reaches the network: the
// consent endpoint points at a closed loopback port.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/support/fixture_site.h"

namespace {

// root ends in a slash and dir does not, so paths are joined as root + "html/..." but dir +
// "/docs/...".
struct Site {
  std::string dir;
  std::string root;  // dir + "/site/"
};

// The fixture folder, with zetpress's head template under "site/".
Site make_site(const char *tag) {
  // Only the path leaves this function. The folder has to outlast the fixture object, because the
  // tests go on using it after the return.
  FixtureSite fixture(tag, no_fixture_files());
  fixture.write("site/shared/html/default_head.html", "<head><meta charset=\"utf-8\"></head>");
  return Site{fixture.root, fixture.root + "/site/"};
}

// The child process inherits the consent address, and the last argument of setenv replaces a value
// already in the environment. The shell splits the arguments, so "help listen" arrives as two and
// an empty string as none.
RunResult press(const std::string &dir, const std::string &arguments) {
  setenv("ZET_CONSENT_URL", "https://127.0.0.1:9/consent", 1);
  return run_command("cd '" + dir + "' && '" + build_dir() + "/zetpress' " + arguments);
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A well-formed page without links. The serialised form differs from these bytes, so a page that
// was written back can be told from one that was not.
const char kPage[] = "<html><head><title>Page</title></head><body><p>text</p></body></html>";

}  // namespace

// A run without options counts as a success and must leave the working folder empty, with no
// stylesheet folders made under a guessed root. "ls -A" would show hidden files too.
TEST(PressRun, WithoutOptionsPrintsThreeLinesAndStops) {
  std::string dir = make_temp_dir("press_none");
  RunResult run = press(dir, "");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output,
            "No file to parse provided, use 'target_path' argument\n"
            "[root_path] was not valid\n"
            "building [root_path] from the program location\n");
  EXPECT_EQ(run_command("ls -A '" + dir + "'").output, "");
}

// "--help", "-h" or "help" alone prints the usage text and exits 0,
// touching no folder; any other argument list is read as before.
TEST(PressRun, UsageTextForAHelpArgumentAlone) {
  std::string dir = make_temp_dir("press_usage");
  // The usage text repeats the path the program was called by, so this must be the same string
  // that press() builds.
  std::string program = build_dir() + "/zetpress";
  for (const char *help : {"--help", "-h", "help"}) {
    RunResult run = press(dir, help);
    EXPECT_EQ(run.exit_status, 0) << help;
    // rfind with position 0 can match only at the start of the text, so this means "begins with".
    EXPECT_EQ(run.output.rfind("usage: " + program + " target_path=PATH root_path=PATH [option ...]\n", 0), 0u)
        << run.output;
    // The line break and indent in front and the space behind make each name match only as an
    // entry of the option list, not where it appears inside another sentence or a longer name.
    for (const char *option : {"\n  target_path=PATH ", "\n  root_path=PATH ", "\n  server_root_path=PATH ",
                               "\n  local_path=PATH ", "\n  dest_path=PATH ", "\n  check_urls ",
                               "\n  check_file_paths ", "\n  listen ", "\n  print_todos "}) {
      EXPECT_TRUE(contains(run.output, option)) << help << ": " << option;
    }
    EXPECT_TRUE(contains(run.output, "examples:\n  " + program + " target_path=pages root_path=site\n")) << run.output;
  }
  EXPECT_EQ(run_command("ls -A '" + dir + "'").output, "");
  // Near misses: a single dash, a trailing "=", and help beside another argument. Each is read as
  // a normal argument list without a target, and so gives the same three lines as no options at
  // all.
  for (const char *other : {"-help", "help=", "help listen"}) {
    RunResult run = press(dir, other);
    EXPECT_EQ(run.exit_status, 0) << other;
    EXPECT_EQ(run.output,
              "No file to parse provided, use 'target_path' argument\n"
              "[root_path] was not valid\n"
              "building [root_path] from the program location\n")
        << other;
  }
}

// "elsewhere" does not exist, and the run must neither complain about it nor create it: the root
// is replaced before it is checked. Stylesheets and pages then go under "site".
TEST(PressRun, ServerRootReplacesRootPath) {
  Site site = make_site("press_server_root");
  write_text_file(site.dir + "/docs/a.zet", "``\ntitle: A\noutput_path: \"zet/a.html\"\n``\nBody\n");
  RunResult run = press(site.dir, "target_path=docs root_path=elsewhere server_root_path=site");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(run.output.rfind("server_root_path provided, overwriting the root_path\n", 0), 0u) << run.output;
  EXPECT_FALSE(contains(run.output, "[root_path] was not valid"));
  EXPECT_TRUE(path_exists(site.root + "shared/css/zet/css_default.css"));
  EXPECT_TRUE(path_exists(site.root + "html/zet/a.html")) << run.output;
  EXPECT_FALSE(path_exists(site.dir + "/elsewhere"));
}

// A root that does not exist gives a warning as the first line but does not stop the run. The page
// is still processed and the exit status stays 0.
TEST(PressRun, MissingRootIsReportedAndUsed) {
  Site site = make_site("press_bad_root");
  write_text_file(site.dir + "/pages/a.html", kPage);
  RunResult run = press(site.dir, "target_path=pages root_path=nothing");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(run.output.rfind("[root_path] was not valid\n", 0), 0u) << run.output;
  EXPECT_TRUE(contains(run.output, "pages/a.html: \n\tlink checked: 0: \n\t")) << run.output;
}

// A dot in the name does not decide what a target is. "site.old" exists as a folder and is walked
// with its sub-folders, while "gone.d/page.html" exists neither as file nor folder and is quietly
// passed over.
TEST(PressRun, DottedFolderIsWalkedAndMissingDottedPathIsOneFile) {
  Site site = make_site("press_dots");
  write_text_file(site.dir + "/site.old/a.html", kPage);
  write_text_file(site.dir + "/site.old/sub/b.html", kPage);
  write_text_file(site.dir + "/site.old/notes.txt", "not a page");
  RunResult run = press(site.dir, "target_path=site.old root_path=site");
  // The expected text is part of the closing list, where the two pages stand directly one after
  // the other.
  EXPECT_EQ(run.exit_status, 0) << run.output;
  // The folder's own files first, then those of its sub-folders.
  EXPECT_TRUE(contains(run.output, "site.old/a.html: \n\tsite.old/sub/b.html: \n\t")) << run.output;

  RunResult missing = press(site.dir, "target_path=gone.d/page.html root_path=site");
  EXPECT_EQ(missing.exit_status, 0) << missing.output;
  EXPECT_FALSE(contains(missing.output, "page.html")) << missing.output;
  // Looking for a missing target must not create its folder.
  EXPECT_FALSE(path_exists(site.dir + "/gone.d"));
}

// A missing local file is reported, but it neither fails the run nor keeps the page from being
// written. The links to the fragment and to the mail address name no file, and the comparison of
// the whole output shows that they are not reported.
TEST(PressRun, HtmlPageWithMissingLocalLinkIsWrittenInPlace) {
  Site site = make_site("press_local");
  write_text_file(site.dir + "/pages/there.html", kPage);
  write_text_file(site.dir + "/pages/a.html",
                  "<html><head><title>A</title></head><body>\n"
                  "<a href=\"there.html#x\">ok</a>\n"
                  "<a href=\"gone.html\">gone</a>\n"
                  "<a href=\"#top\">top</a><a href=\"mailto:me@example.test\">mail</a>\n"
                  "</body></html>");
  RunResult run = press(site.dir, "target_path=pages/a.html root_path=site");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(run.output,
            "error: \ntoken: pages/gone.html not found\npages/a.html:3:10\n"
            "pages/a.html: \n\tlink checked: 0: \n\t"
            "pages/a.html: \n\t");
  // Written back from its tree: the serialiser's spacing shows it.
  EXPECT_TRUE(contains(read_text_file(site.dir + "/pages/a.html"), "<a href=\"gone.html\" >gone</a>"));
}

// One document gives two pages that link to each other, the rendered one and a raw view with
// "raw_" in front of its file name. The draft beside it gives neither.
TEST(PressRun, DocumentPageWithRawViewAndDraftsSkipped) {
  Site site = make_site("press_document");
  // The source holds a heading, a footnote with its mark, and escaped brackets. The raw view is
  // compared with this same string below, so it has to appear there unchanged.
  std::string source = "``\ntitle: Hello world\noutput_path: \"blog/a.html\"\n``\nIntro\n  Body text[*1].\n[*1] the \\[note\\]\n";
  write_text_file(site.dir + "/docs/a.zet", source);
  write_text_file(site.dir + "/docs/b.zet", "``\ntitle: Draft\nstatus: DRAFT\noutput_path: \"blog/b.html\"\n``\nBody\n");
  RunResult run = press(site.dir, "target_path=docs root_path=site");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  // The raw view and the draft have no line in the output; only the rendered page is counted and
  // listed.
  EXPECT_EQ(run.output, "site/html/blog/a.html: \n\tlink checked: 0: \n\tsite/html/blog/a.html: \n\t");
  std::string html = read_text_file(site.root + "html/blog/a.html");
  // Head: the template's element, the reset, both stylesheets, the title,
  // then the toggle rules.
  EXPECT_EQ(html.rfind("<!DOCTYPE html ><html style=\"font-size:18px;\"  lang=\"en\" ><head><meta charset=\"utf-8\" >"
                       "<style>*{all:unset;}</style><style>style{",
                       0),
            0u)
      << html;
  EXPECT_TRUE(contains(html, "<title>Hello world</title><style>[class*=\"toggle-content_\"]")) << html;
  // Body: the title in front of "top", which holds the table of contents and
  // the document panel with the raw view's link.
  EXPECT_TRUE(contains(html, "<body><h1 title=\"title\"  style=\"margin-left:7rem;margin-bottom:2rem;\" >Hello world</h1>"
                             "<div id=\"top\" ><nav id=\"toc\" >"))
      << html;
  // The entry in the table of contents points to he_0, the id that the heading must have in the
  // body further down.
  EXPECT_TRUE(contains(html, "<li class=\"toc_i_1\" ><a href=\"#he_0\" >Intro</a></li>")) << html;
  EXPECT_TRUE(contains(html, "<div style=\"display:flex;flex-direction:column;align-items:center;width:100%;\" >"
                             "<input class=\"icon icon-Info\"  style=\"color:#9f9480;margin:0 0.3em;\"  "
                             "id=\"toggle-checkbox_cod_\"  type=\"checkbox\" ><div id=\"cod_\" "))
      << html;
  // The link begins with the root as it was given on the command line, "site/", and not with a
  // slash.
  EXPECT_TRUE(contains(html, "<a rel=\"alternate\"  id=\"fromDocumentParsed\"  target=\"_blank\"  "
                             "title=\"view raw document\"  href=\"site/html/blog/raw_a.html\" >"))
      << html;
  // "b_w": the heading named from its entry, the body, the footnotes and a
  // footer at the end.
  EXPECT_TRUE(contains(html, "<div id=\"b_w\" ><h2 id=\"he_0\" >Intro</h2><p>Body text")) << html;
  // The mark in the text points to fo_1, which the next check finds as an id in the footnote list.
  // If the two were numbered differently, the link would lead nowhere.
  EXPECT_TRUE(contains(html, "<a style=\"margin-right:1.5em;position:relative;white-space:pre;\"  href=\"#fo_1\" >")) << html;
  EXPECT_TRUE(contains(html, "<nav id=\"fn_l\"  style=\"background-color:#f7f7f7;margin-top:5rem;padding:1rem 0.6rem;"
                             "font-size:0.8em;color:#484745;\" ><ul><li> <sup id=\"fo_1\" >"))
      << html;
  EXPECT_TRUE(contains(html, "</nav><footer></footer></div><div id=\"bottom\"  style=\"padding:1rem 2rem;\" ></div></body>"))
      << html;

  std::string raw = read_text_file(site.root + "html/blog/raw_a.html");
  EXPECT_TRUE(contains(raw, "<title>raw_a</title>")) << raw;
  EXPECT_TRUE(contains(raw, "<div id=\"b_w\"  style=\"background-color:#f1f1f1;padding:2rem;\" ><script class=\"bl_\"  "
                            "type=\"text/plain\"  style=\"color:black;")) << raw;
  // The text is in a script element of type text/plain, which a browser neither runs nor reads as
  // markup. It can therefore stand there with its escapes intact, as the exact match with the
  // source requires.
  EXPECT_TRUE(contains(raw, "style=\"color:black;width:fit-content;min-width:100vw;height:fit-content;min-height:100vh;"
                            "padding:0;margin:0\" >" + source + "</script>"))
      << raw;
  EXPECT_TRUE(contains(raw, "<a class=\"btn\"  style=\"font-size:0.9rem;position:fixed;top:0;left:0;\"  "
                            "href=\"site/html/blog/a.html\" >return</a>"))
      << raw;
  // Both outputs of a draft are checked, since a raw view alone would also publish its text.
  EXPECT_FALSE(path_exists(site.root + "html/blog/b.html"));
  EXPECT_FALSE(path_exists(site.root + "html/blog/raw_b.html"));
}

// The two sheets follow different rules. css_default.css belongs to the program and is made anew
// on each run, so edits to it are lost. css_tag_default.css belongs to the site's owner: it is
// created when it is missing and otherwise left alone. The three runs check creation, edits to
// both, and removal of the second.
TEST(PressRun, StylesheetsAreWrittenOnceAndTheTagSheetIsKept) {
  Site site = make_site("press_styles");
  write_text_file(site.dir + "/docs/a.zet", "``\ntitle: A\noutput_path: \"blog/a.html\"\n``\nBody\n");
  write_text_file(site.dir + "/docs/b.zet", "``\ntitle: B\noutput_path: \"blog/b.html\"\n``\nBody\n");
  std::string default_css = site.root + "shared/css/zet/css_default.css";
  std::string tag_css = site.root + "shared/css/zet/css_tag_default.css";
  // ASSERT, because the reads below mean nothing if the run did not write its files.
  ASSERT_EQ(press(site.dir, "target_path=docs root_path=site").exit_status, 0);
  std::string generated = read_text_file(default_css);
  EXPECT_EQ(generated.rfind("style{display:none;}pre{", 0), 0u);
  EXPECT_TRUE(contains(generated, "#fn_l{font-family:\"Fira Code\";}"));
  EXPECT_EQ(read_text_file(tag_css).rfind("pre{font-family:Fira Code}h1{font-family:Figtree}", 0), 0u);
  // Both pages inline the same sheets.
  std::string a = read_text_file(site.root + "html/blog/a.html");
  // Pages carry the text of the sheets in a style element instead of linking to them, so a changed
  // sheet reaches a page only when that page is made again.
  EXPECT_TRUE(contains(a, "<style>" + generated + "</style>"));

  write_text_file(default_css, "edited");
  write_text_file(tag_css, "p{color:red}");
  ASSERT_EQ(press(site.dir, "target_path=docs root_path=site").exit_status, 0);
  // The edit is gone and the sheet has the same bytes as after the first run, so generating it
  // gives a repeatable result.
  EXPECT_EQ(read_text_file(default_css), generated);
  EXPECT_EQ(read_text_file(tag_css), "p{color:red}");
  // The edited tag sheet is not only kept on disk but also used for the pages of this run.
  EXPECT_TRUE(contains(read_text_file(site.root + "html/blog/b.html"), "<style>p{color:red}</style>"));

  // Deleting the file is how the defaults are brought back.
  run_command("rm '" + tag_css + "'");
  ASSERT_EQ(press(site.dir, "target_path=docs root_path=site").exit_status, 0);
  EXPECT_EQ(read_text_file(tag_css).rfind("pre{", 0), 0u);
}

// The folder decides which list a page goes into: zet/ feeds "wp-l-zet" and Softwares/ feeds
// "wp-l-soft", while a page in other/ has no list and is left out. The text of an entry is the
// page's title, and its address starts at the site root.
TEST(PressRun, SiteIndexListsPagesByFolder) {
  Site site = make_site("press_index");
  write_text_file(site.root + "website/index.html",
                  "<!DOCTYPE html><html><head><title>Old</title></head><body>"
                  "<ul id=\"wp-l-zet\"><li>stale</li></ul><div id=\"wp-l-soft\"></div></body></html>");
  write_text_file(site.root + "zet/a.html", "<html><head><title>First note</title></head><body></body></html>");
  write_text_file(site.root + "Softwares/tool.html", "<html><head><title>Tool</title></head><body></body></html>");
  write_text_file(site.root + "other/c.html", "<html><head><title>Other</title></head><body></body></html>");
  RunResult run = press(site.dir, "target_path=site/zet root_path=site");
  ASSERT_EQ(run.exit_status, 0) << run.output;
  // The second run takes in the whole site, with zet/a.html again and the index itself among the
  // files.
  run = press(site.dir, "target_path=site root_path=site");
  ASSERT_EQ(run.exit_status, 0) << run.output;
  std::string index = read_text_file(site.root + "website/index.html");
  // Matched from the opening to the closing tag of the list, so it may hold exactly one entry: the
  // old item has to be gone, and the second run must not add the same page twice.
  EXPECT_TRUE(contains(index, "<ul id=\"wp-l-zet\" ><a href=\"/zet/a.html\" >First note</a></ul>")) << index;
  EXPECT_TRUE(contains(index, "<div id=\"wp-l-soft\" ><a href=\"/Softwares/tool.html\" >Tool</a></div>")) << index;
  EXPECT_FALSE(contains(index, "stale"));
  EXPECT_FALSE(contains(index, "Other</a>"));
  // The head is the template's, with both stylesheets.
  EXPECT_TRUE(contains(index, "<head><meta charset=\"utf-8\" ><style>style{display:none;}pre{")) << index;
  // The index keeps its body but not its own head. The template's head takes its place, and the
  // old title goes with it.
  EXPECT_FALSE(contains(index, "<title>Old</title>"));
}

// The plain file at html/blog keeps the folder from being made. This works for any user, while
// permission bits would not stop root. The run has to name the page with the system's reason and
// exit with 1.
TEST(PressRun, UnwritablePageIsNamedAndFailsTheRun) {
  Site site = make_site("press_unwritable");
  write_text_file(site.dir + "/docs/a.zet", "``\ntitle: A\noutput_path: \"blog/a.html\"\n``\nBody\n");
  // A file where the page's folder should be.
  write_text_file(site.root + "html/blog", "in the way");
  RunResult run = press(site.dir, "target_path=docs root_path=site");
  EXPECT_EQ(run.exit_status, 1) << run.output;
  EXPECT_TRUE(contains(run.output, "could not write site/html/blog/a.html (Not a directory)\n")) << run.output;
}

// The same noise serves as a page and as the list of known searches, so both readers meet it in
// one run. Each has to report what it finds under its own file name, and the run has to reach its
// normal report.
TEST(PressRun, RandomBytesGiveDiagnosticsNotCrashes) {
  Site site = make_site("press_random");
  std::string noise;
  // A fixed seed, so a failure comes back with the same bytes on the next run.
  srandom(7);
  // Zero bytes can occur. They survive because std::string goes by length, and the comparison at
  // the end covers them as well.
  for (int i = 0; i < 4000; ++i) noise += (char)(random() & 0xff);
  write_text_file(site.dir + "/pages/noise.html", noise);
  write_text_file(site.dir + "/local/kn_searchs.txt", noise);
  RunResult run = press(site.dir, "target_path=pages root_path=site local_path=local");
  // Only the start of the output is shown on failure, since noise can produce a very long list of
  // messages.
  EXPECT_TRUE(contains(run.output, "local/kn_searchs.txt:")) << run.output.substr(0, 2000);
  EXPECT_TRUE(contains(run.output, "pages/noise.html: \n\tlink checked: 0: \n\t")) << run.output.substr(0, 2000);
  // Noise is no well-formed page: it is left as it was, and the run fails.
  EXPECT_TRUE(contains(run.output, "left as written, its tags have errors: pages/noise.html\n")) << run.output.substr(0, 2000);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(read_text_file(site.dir + "/pages/noise.html"), noise);
}

// A page zetpress takes in and writes back is replaced in one step: a page
// that is a link is written at its target, permissions stay, a temporary
// file a killed run left beside it goes, and a page whose bytes do not
// change is not touched.
TEST(PressRun, PagesWrittenBackAreReplacedInOneStep) {
  // a.html is a link to a page outside the target folder, b.html has permissions of its own, and
  // the ".zet-tmp" file plays the part of what a stopped run left behind.
  Site site = make_site("press_replace");
  write_text_file(site.dir + "/kept/a.html", kPage);
  // The link's target is relative to the folder it is in, so "../kept/a.html" leads from pages/ to
  // kept/.
  run_command("mkdir -p '" + site.dir + "/pages' && ln -s ../kept/a.html '" + site.dir + "/pages/a.html'");
  write_text_file(site.dir + "/pages/b.html", kPage);
  run_command("chmod 640 '" + site.dir + "/pages/b.html'");
  write_text_file(site.dir + "/pages/.b.html.zet-tmp", "cut");
  RunResult run = press(site.dir, "target_path=pages root_path=site");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  // Moving a new file over the link would have turned it into a plain file and left the target
  // with its old text.
  EXPECT_EQ(run_command("test -L '" + site.dir + "/pages/a.html'").exit_status, 0);
  std::string written = read_text_file(site.dir + "/kept/a.html");
  EXPECT_NE(written, kPage);
  // A file that is put in place of another starts with permissions of its own, so the 640 set
  // above has to be carried over.
  EXPECT_EQ(run_command("stat -c %a '" + site.dir + "/pages/b.html'").output, "640\n");
  EXPECT_FALSE(path_exists(site.dir + "/pages/.b.html.zet-tmp"));
  // Taken after the first run, when the page already has its serialised form. The inode number is
  // what shows a replacement, because a modification time in whole seconds could be the same for
  // two quick runs.
  std::string before = run_command("stat -c '%i %Y' '" + site.dir + "/pages/b.html'").output;
  press(site.dir, "target_path=pages root_path=site");
  // The second run produces the same bytes, so the file must not be replaced: the same inode and
  // the same time.
  EXPECT_EQ(run_command("stat -c '%i %Y' '" + site.dir + "/pages/b.html'").output, before);
  EXPECT_EQ(read_text_file(site.dir + "/kept/a.html"), written);
}
