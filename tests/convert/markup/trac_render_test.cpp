// Translated texts rendered by a real Trac 1.6: what a reader sees there (the
// blocks, inline styles, links and text, reduced to a shape by
// render_trac.py) must be what CVSTrac's rules make of the original text.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "convert/markup/markup_translation.h"
#include "tests/support/test_support.h"

namespace {

// Uses TRACPORT_TRAC when set and non-empty; an empty value counts as unset, falling back to
// "/opt/trac-1.6".
std::string TracFolder() {
  const char* configured = std::getenv("TRACPORT_TRAC");
  return configured != nullptr && *configured != '\0' ? configured : "/opt/trac-1.6";
}

// True only when stat succeeds and the path is a regular file, so a missing path or a directory
// gives false.
bool IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Renders every text with one Trac process; their shapes, in order.
std::vector<std::string> RenderWithTrac(const std::vector<std::string>& texts) {
  // The texts are joined with NUL separators so one Python process renders them all; the helper
  // must answer with its shapes separated the same way, in the same order.
  std::string input;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) input += '\0';
    input += texts[i];
  }
  const TProcessResult result =
      RunProcess({TracFolder() + "/bin/python3", TRACPORT_MARKUP_RENDER_HELPER}, input);
  // EXPECT rather than ASSERT, so whatever output came back is still split and returned; the
  // helper's stderr is shown on failure.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> shapes;
  // Each NUL ends one shape, and the rest after the last NUL is the final shape, so n-1 separators
  // give n shapes. For example, "a\0b" gives {"a", "b"}, and empty output gives one empty shape.
  std::size_t start = 0;
  for (std::size_t end; (end = result.out.find('\0', start)) != std::string::npos;
       start = end + 1) {
    shapes.push_back(result.out.substr(start, end - start));
  }
  shapes.push_back(result.out.substr(start));
  return shapes;
}

// Shape is the helper's reduced HTML, compared as an exact string.
struct TRendered {
  const char* Name;
  const char* CvsTrac;
  const char* Shape;  // what CVSTrac's rules make of it
};

// In the expected shapes, "#5" and "[3]" are still links but point at "missing:" targets, since
// the rendering Trac has no such ticket or changeset. The later texts repeat escape and
// inserted-macro cases to show that Trac really renders them as CVSTrac's plain text.
const TRendered kTexts[] = {
    {"WikiPage",
     "**Release notes**\n\nThe _new_ build is *faster* and =smaller=.\n"
     "See ReleaseProcess, ticket #5 and check-in [3].\n\n"
     "1: download\n  the archive\n2: unpack\n\n3: run\n\n----\n|name|value|\n|*a*|b|\n\n"
     "  #!/bin/sh\n  make all\n\nMore at http://example.org/docs.",
     "<p><big><b>Release notes</b></big></p>"
     "<p>The <i>new</i> build is <b>faster</b> and <tt>smaller</tt>. "
     "See <a href=\"wiki:ReleaseProcess\">ReleaseProcess</a>, ticket "
     "<a href=\"missing:ticket\">#5</a> and check-in <a href=\"missing:changeset\">[3]</a>.</p>"
     "<ol><li>download the archive</li><li>unpack</li><li>run</li></ol>"
     "<hr><table><tr><td>name</td><td>value</td></tr><tr><td><b>a</b></td><td>b</td></tr></table>"
     "<pre>  #!/bin/sh\n  make all\n</pre>"
     "<p>More at <a href=\"http://example.org/docs\">http://example.org/docs</a>.</p>"},
    {"PlainRemark",
     "Steps:\n1. open the app\n* click x^2 or `back`\n= done =\n> quoted\n"
     "see ticket:1, [abc123], Name's page, a || b, r2, foo@bar.com and C:\\\\share",
     "<p>Steps: 1. open the app * click x^2 or `back` = done = > quoted "
     "see ticket:1, [abc123], Name's page, a || b, r2, foo@bar.com and C:\\\\share</p>"},
    {"Markups",
     "{link: http://example.org/get Downloading} {wiki: StartPage the start}\n"
     "{link: rptview?rn=2 Open bugs} {link: timeline what changed}\n"
     "{quote: CamelCase} and _2025-Mar-05 10:33:00 by bob:_ {linebreak}\nnext",
     "<p><a href=\"http://example.org/get\">Downloading</a> <a href=\"wiki:StartPage\">the "
     "start</a> <a href=\"report:2\">Open bugs</a> <a href=\"/timeline\">what "
     "changed</a> CamelCase and <i>2025-Mar-05 10:33:00 by bob:</i> <br> next</p>"},
    {"FontEdges", "*Important!* _'quoted'_ *it's* `a *b* c` **Big, bold**",
     "<p><b>Important!</b> <i>'quoted'</i> <b>it's</b> `a <b>b</b> c` "
     "<big><b>Big, bold</b></big></p>"},
    {"NestedLists", "*: one\n*:: inner\n*: two\n\n1: three\nmore",
     "<ul><li>one<ul><li>inner</li></ul></li><li>two</li></ul><ol><li>three more</li></ol>"},
    {"OpenBrackets", "x[[kcee?r,0:~~ [x:~ b c:~~\n[\"a]b\" c d:~~ [[x `a *b* c`",
     "<p>x[[kcee?r,0:~~ [x:~ b c:~~ [\"a]b\" c d:~~ [[x `a <b>b</b> c`</p>"},
    {"SpannedBangAfterLink", "t:0,i!|| c d:ati!~~ 5trt`tict:0,+!!!i!||!!t:0|",
     "<p>t:0,i!|| c d:ati!~~ 5trt`tict:0,+!!!i!||!!t:0|</p>"},
    {"QuotedTargetPastLinkEnd", "[m:']' b:^ ![m:']' b:^", "<p>[m:']' b:^ ![m:']' b:^</p>"},
};

// Same ticket and check-in limits as the translation tests, but with no attachments or custom
// markups.
std::string Translated(const char* text) {
  TMarkupContext context;
  context.LargestTicket = 20;
  context.LargestCheckin = 15;
  return TranslateMarkup(text, context).Text;
}

TEST(TracRender, ShowsWhatCvsTracShowed) {
  // Skips unless both Trac's python3 and trac-admin are present, so machines without that Trac
  // install still pass.
  if (!IsFile(TracFolder() + "/bin/python3") || !IsFile(TracFolder() + "/bin/trac-admin")) {
    GTEST_SKIP() << "no Trac 1.6 at " << TracFolder() << " (set TRACPORT_TRAC to one)";
  }
  std::vector<std::string> texts;
  for (const TRendered& text : kTexts) texts.push_back(Translated(text.CvsTrac));
  const std::vector<std::string> shapes = RenderWithTrac(texts);
  // Checked before indexing, so a helper returning fewer shapes stops the test instead of reading
  // past the end of shapes.
  ASSERT_EQ(shapes.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(shapes[i], kTexts[i].Shape) << kTexts[i].Name << ", translated as:\n" << texts[i];
  }
}

// CVSTrac's own help pages, from the sample project, render without an
// error and keep their text.
TEST(TracRender, RendersTheSampleHelpPages) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  if (!IsFile(TracFolder() + "/bin/python3")) {
    GTEST_SKIP() << "no Trac 1.6 at " << TracFolder() << " (set TRACPORT_TRAC to one)";
  }
  // One row per page name: the version whose invtime is the smallest among that name's rows,
  // ordered by name; row[0] is the name, row[1] the text.
  const auto rows = QueryRows(SharedFixture("cvstrac/sample.db"),
                              "SELECT name, text FROM wiki w WHERE invtime = (SELECT min(invtime) "
                              "FROM wiki WHERE name = w.name) ORDER BY name");
  ASSERT_FALSE(rows.empty());
  std::vector<std::string> texts;
  for (const auto& row : rows) texts.push_back(Translated(row[1].c_str()));
  const std::vector<std::string> shapes = RenderWithTrac(texts);
  ASSERT_EQ(shapes.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Any "Error" in a shape fails the page, which catches rendering failures Trac reports inside
    // its output.
    EXPECT_EQ(shapes[i].find("Error"), std::string::npos) << rows[i][0] << ": " << shapes[i];
    // Spot checks on one known page: its big-bold heading, quoted markup, a page-name link,
    // verbatim table text and the report link.
    if (rows[i][0] == "FormattingWikiPages") {
      EXPECT_NE(shapes[i].find("<p><big><b>Paragraphs</b></big></p>"), std::string::npos);
      EXPECT_NE(shapes[i].find("\"{wiki: TITLE TEXT}\""), std::string::npos);
      EXPECT_NE(shapes[i].find("<a href=\"wiki:WikiPageNames\">WikiPageNames</a>"),
                std::string::npos);
      EXPECT_NE(shapes[i].find("<pre>  |cell 1|cell 2|cell 3|"), std::string::npos);
      EXPECT_NE(shapes[i].find("<a href=\"/report\">report</a>"), std::string::npos);
    }
  }
}

}  // namespace
