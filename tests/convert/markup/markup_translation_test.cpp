// The translation of CVSTrac markup into Trac markup, construct by construct
// and escape by escape: a CVSTrac text and the Trac text it must become.

#include "convert/markup/markup_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Google Test finds this PrintTo overload when it prints a TMarkupLoss in a failure message. A
// mismatched Losses vector then reads as kind names with line numbers rather than raw bytes.
void PrintTo(const TMarkupLoss& loss, std::ostream* out) {
  *out << MarkupLossName(loss.Kind) << " at line " << loss.Line;
}

namespace {

// One Translation case. Name labels it in messages, CvsTrac is the input text, and Trac is the
// exact text TranslateMarkup must return.
struct TMarkupCase {
  const char* Name;
  const char* CvsTrac;
  const char* Trac;
};

// Google Test prints a failing parameter with this operator, so only the case name is shown rather
// than the whole struct.
std::ostream& operator<<(std::ostream& out, const TMarkupCase& c) { return out << c.Name; }

// The project every Translation and Losses case translates against. Tickets up to 20 and check-ins
// up to 15 exist, so "#5" and "[3]" stay links while "#99" and "[99]" get a "!". The image name
// "diagram" resolves to the attachment "diagram.png". "mytype" is a custom markup, kept as text
// and reported as a CustomMarkup loss.
TMarkupContext Project() {
  TMarkupContext context;
  context.LargestTicket = 20;
  context.LargestCheckin = 15;
  context.Attachments = {"diagram.png"};
  context.CustomMarkups = {"mytype"};
  return context;
}

class Translation : public testing::TestWithParam<TMarkupCase> {};

// Only the text is compared here; the losses each translation reports are checked by the Losses
// suite below.
TEST_P(Translation, GivesTracText) {
  EXPECT_EQ(TranslateMarkup(GetParam().CvsTrac, Project()).Text, GetParam().Trac);
}

// Line endings become "\n", including a lone "\r", and runs of blank lines shrink to one. Leading
// blanks on ordinary lines are dropped, but two or more leading blanks or a tab start a verbatim
// block in "{{{ }}}". A first verbatim line starting "#!" gets "#!default" so Trac does not read
// it as a processor. A block containing "}}}" is written as HTML "<pre>" with the braces as
// entities. Markup inside verbatim keeps only its text.
const TMarkupCase kParagraphs[] = {
    {"LinesAndBreaks", "one\ntwo\n\n\nthree", "one\ntwo\n\nthree"},
    {"CrLf", "a\r\nb\rc", "a\nb\nc"},
    {"LeadingBlanksGo", "a\n   b", "a\nb"},
    {"BlankLineWithSpaces", "a\n  \t\nb", "a\n\nb"},
    {"VerbatimParagraph", "  code\n\tmore\n\ntext", "{{{\n  code\n\tmore\n}}}\n\ntext"},
    {"VerbatimAfterRule", "----\n  code", "----\n{{{\n  code\n}}}"},
    {"VerbatimProcessorLine", "  #!python\n  x", "{{{#!default\n  #!python\n  x\n}}}"},
    {"VerbatimBlockEnd", "  a\n}}}",
     "{{{#!html\n<pre class=\"wiki\">  a\n&#125;&#125;&#125;</pre>\n}}}"},
    {"VerbatimQuoteAndBreak", "  a {quote: *b*}{linebreak}\n  c", "{{{\n  a *b*\n\n\n  c\n}}}"},
    {"VerbatimLinkKeepsText", "  see {wiki: FooBar the page}", "{{{\n  see the page\n}}}"},
    {"OneSpaceIsNoVerbatim", " a\n  b", "a\nb"},
};
INSTANTIATE_TEST_SUITE_P(Paragraphs, Translation, testing::ValuesIn(kParagraphs));

// "*:" gives a bullet and "1:" a numbered item; each extra colon nests one level deeper, indented
// two more spaces. The digits written are ignored and numbering counts on across blank lines: "7:
// c" after two items becomes " 3.". A continuation line joins its item after one space. A marker
// with no blank after its colon is plain text.
const TMarkupCase kLists[] = {
    {"Bullets", "*: one\n*: two", " * one\n * two"},
    {"NumbersGoOnAcrossBlankLines", "1: a\n2: b\n\n7: c", " 1. a\n 2. b\n 3. c"},
    {"Nested", "*: a\n*:: b\n*: c", " * a\n   * b\n * c"},
    {"NestedNumbers", "1: a\n1:: x\n1: b", " 1. a\n   1. x\n 2. b"},
    {"ContinuationJoins", "*: a\n  more text\n*: b", " * a more text\n * b"},
    {"ParagraphEndsList", "*: a\n\nplain", " * a\n\nplain"},
    {"TypeChangeRestarts", "1: a\n*: b\n1: c", " 1. a\n * b\n 1. c"},
    {"ShallowerParagraphClosesDeeper", "1: a\n1:: b\n\n1: c", " 1. a\n   1. b\n 2. c"},
    {"NoBlankAfterMarker", "*:no", "*:no"},
    {"BulletlessItem", "_: indented", "  indented"},
    {"FontAcrossItems", "*: *a\n*: b*", " * '''a'''\n * '''b'''"},
};
INSTANTIATE_TEST_SUITE_P(Lists, Translation, testing::ValuesIn(kLists));

// Four or more "-" or "=" alone on a line become "----". "---- x" is no rule for CVSTrac, so
// "[[comment()]]" is put in front to keep Trac from reading one. "|a|b|" rows become "||" tables.
// A row with an empty cell stays text with its "||" escaped. A "|" inside markup is not a cell
// border.
const TMarkupCase kRulesAndTables[] = {
    {"DashRule", "a\n----\nb", "a\n----\nb"},
    {"EqualsRule", "a\n=====\nb", "a\n----\nb"},
    {"NoRuleWithText", "---- x", "[[comment()]]---- x"},
    {"Table", "|a|b|\n|c|d|", "|| a || b ||\n|| c || d ||"},
    {"EmptyCellIsText", "|a||b|", "|a!||b|"},
    {"BarInsideMarkup", "|x {quote: a|b}|", "|| x a|b ||"},
    {"CellFormatting", "|*a*| FooBar |", "|| '''a''' || FooBar ||"},
};
INSTANTIATE_TEST_SUITE_P(RulesAndTables, Translation, testing::ValuesIn(kRulesAndTables));

// "*" gives bold, "_" italic and "=" fixed font, but only when the marker starts a word and is
// closed later; fonts do not nest. "**" and "***" on one line add a larger-size span, with commas
// escaped as macro arguments. Across lines they drop to plain bold. Quotes at the edges get
// "[[comment()]]" so Trac does not fuse them with the "''" tokens. A "!" before the end is spanned
// so it does not escape the closing quotes.
const TMarkupCase kFonts[] = {
    {"Bold", "a *bold* b", "a '''bold''' b"},
    {"BigBold", "**Paragraphs**", "[[span('''Paragraphs''', style=font-size:larger)]]"},
    {"BiggerBold", "***Top, first***", "[[span('''Top\\, first''', style=font-size:x-large)]]"},
    {"BigBoldOverLines", "**a\nb**", "'''a\nb'''"},
    {"Italic", "an _italic font._", "an ''italic font.''"},
    {"Fixed", "a =fixed font.= b", "a {{{fixed font.}}} b"},
    {"FixedWithBraces", "=a}}}b=", "`a}}}b`"},
    {"NotAtWordStart", "a*b* c", "a*b* c"},
    {"NeverClosed", "*not closed", "*not closed"},
    {"ClosedByParagraph", "*a b* c", "'''a b''' c"},
    {"QuotesInside", "*it's*", "'''it's'''"},
    {"QuotesAtEdges", "_'quoted'_", "''[[comment()]]'quoted'[[comment()]]''"},
    {"BangBeforeEnd", "*wow!*", "'''wow[[span(!)]]'''"},
    {"ItalicOverLines", "_a\nb_", "''a\nb''"},
    {"FontsDoNotNest", "*a _b_ c*", "'''a _b_ c'''"},
    {"NoLinkBeforeFontEnd", "=see FooBar=", "{{{see FooBar}}}"},
    {"LinkInFixed", "=FooBar, ok=", "FooBar{{{, ok}}}"},
};
INSTANTIATE_TEST_SUITE_P(Fonts, Translation, testing::ValuesIn(kFonts));

// Links CVSTrac made stay links, and "!" stops Trac from linking what CVSTrac showed as text: page
// names after a dot, before an apostrophe or a colon, in brackets, or with non-ASCII letters, plus
// tickets and check-ins past the Project limits. A URL Trac would cut elsewhere, such as one
// ending in "_", is written as "[url url]". "{link:}" targets map to Trac realms; one with no
// counterpart keeps only its label.
const TMarkupCase kLinks[] = {
    {"PageName", "See FooBar.", "See FooBar."},
    {"PageNameInParens", "(FooBar) \"FooBar\"", "(FooBar) \"FooBar\""},
    {"NoPageNameBeforeApostrophe", "FooBar's", "!FooBar's"},
    {"NoPageNameAfterDot", "x.FooBar", "x.!FooBar"},
    {"NoPageNameInBrackets", "[FooBar]", "[!FooBar]"},
    {"CapitalPairs", "FooBAr", "FooBAr"},
    {"TracOnlyLetters", "CaféBar", "!CaféBar"},
    {"PageNameBeforeColon", "FooBar:x", "!FooBar:x"},
    {"PageNameBeforeColonDot", "FooBar:.", "[wiki:FooBar FooBar]:."},
    {"Tickets", "#5 and #99 and x#5", "#5 and !#99 and x!#5"},
    {"TicketRange", "#5-6", "!#5-6"},
    {"TicketWithLetter", "#3a", "!#3a"},
    {"EntityIsNoTicket", "&#1", "&#1"},
    {"Checkins", "[3] [99] [abc123]", "[3] ![99] ![abc123]"},
    {"Url", "see http://x.org/a.", "see http://x.org/a."},
    {"UrlTracWouldCut", "http://x/a_", "[http://x/a_ http://x/a_]"},
    {"UrlInParens", "(http://x/y)", "(http://x/y)"},
    {"UrlNotAtWordStart", "xhttp://a/b", "!xhttp://a/b"},
    {"ImageUrl", "http://x/a.png", "[[Image(http://x/a.png, link=)]]"},
    {"LinkMarkup", "{link: http://x/ Downloading}", "[http://x/ Downloading]"},
    {"LinkToPage", "{link: wiki?p=FooBar the page}", "[wiki:FooBar the page]"},
    {"LinkToTicket", "{link: tktview?tn=5 ticket five}", "[ticket:5 ticket five]"},
    {"LinkToReport", "{link: rptview?rn=1 Active Tickets}", "[report:1 Active Tickets]"},
    {"LinkToReports", "{link: reportlist report}", "[/report report]"},
    {"LinkToTimeline", "{link: timeline what happened}", "[/timeline what happened]"},
    {"LinkToCheckin", "{link: chngview?cn=3 the change}", "[changeset:3 the change]"},
    {"LinkWithoutCounterpart", "{link: setup the setup}", "the setup"},
    {"WikiMarkup", "{wiki: FooBar}", "[wiki:FooBar FooBar]"},
    {"WikiMarkupLabel", "{wiki: FooBar a]b}", "[wiki:FooBar \"a]b\"]"},
    {"WikiMarkupQuotedLabel", "{wiki: FooBar \"x\"}", "[wiki:FooBar '\"x\"']"},
    {"WikiMarkupOddName", "{wiki: a]b c}", "[wiki:\"a]b\" c]"},
};
INSTANTIATE_TEST_SUITE_P(Links, Translation, testing::ValuesIn(kLinks));

// "{quote:}" keeps its content as literal text, escaped where needed. A markup not closed on its
// own line is left as written. "{image: diagram Caption}" finds the attachment from Project and
// uses the caption as alt text. HTML becomes a "#!html" block with "<" escaped in script tags.
// HTML in the middle of a line splits the line around the block.
const TMarkupCase kMarkups[] = {
    {"QuoteCamelCase", "{quote: CamelCase}", "!CamelCase"},
    {"QuoteMarkup", "{quote: {report: rn}}", "{report: rn}"},
    {"LineBreak", "a{linebreak}\nb", "a[[BR]]\nb"},
    {"Clear", "{clear}", "{{{#!div style=\"clear: both\"\n}}}"},
    {"Report", "{report: 1 Open}", "[report:1 Open]"},
    {"Markups", "{markups}", ""},
    {"Unknown", "{unknown: x}", "{unknown: x}"},
    {"Custom", "{mytype: x}", "{mytype: x}"},
    {"NotClosedOnLine", "{quote: a\nb}", "{quote: a\nb}"},
    {"Image", "{image: diagram Caption}", "[[Image(diagram.png, alt=Caption, link=)]]"},
    {"LeftImage", "{leftimage: http://x/p.gif}",
     "[[Image(http://x/p.gif, alt=http://x/p.gif, link=, align=left)]]"},
    {"Html", "<html><b>x</b><script>y</script></html>",
     "{{{#!html\n<div><b>x</b>&lt;script>y&lt;/script></div>\n}}}"},
    {"HtmlInLine", "x <html>h</html> y", "x\n{{{#!html\n<div>h</div>\n}}}\ny"},
    {"HtmlNotClosed", "<html>x", "<html>x"},
};
INSTANTIATE_TEST_SUITE_P(Markups, Translation, testing::ValuesIn(kMarkups));

// Trac syntax that CVSTrac showed as plain text gets a "!". Tokens Trac reads only at a line
// start, such as lists, headings, citations and "{{{", get "[[comment()]]" in front instead. A
// backtick pair around converted markup has its opening backtick spanned. An invalid byte becomes
// U+FFFD, and U+2028 becomes a space.
const TMarkupCase kEscapes[] = {
    {"Quotes", "a''b '''c'''", "a!''b !'''c!'''"},
    {"FontTokens", "x^2 __init__ a//b ~~s~~ ,,x", "x!^2 !__init!__ a!//b !~~s!~~ !,,x"},
    {"LoneStars", "**", "!**"},
    {"InlineCode", "`back` {{{x}}}", "!`back` !{{{x}}}"},
    {"Backslashes", "x\\\\y", "x!\\\\y"},
    {"Email", "foo@bar.com", "!foo@bar.com"},
    {"BracketScheme", "<wiki:Foo>", "!<wiki:Foo>"},
    {"Schemes", "ticket:1 svn://h/r", "!ticket:1 !svn://h/r"},
    {"Brackets", "[http://x] [[BR]] {1}", "![http://x] ![[BR]] !{1}"},
    {"Revisions", "r2 r1:3", "!r2 !r1:3"},
    {"TableTokens", "a || b |- c", "a !|| b! |- c"},
    {"EscapeMark", "!#1", "!!#1"},
    {"EscapeAfterScheme", "C:\\\\server", "C:[[comment()]]!\\\\server"},
    {"IssueHash", "issue#3", "issue!#3"},
    {"ListLine", "1. open the app", "[[comment()]]1. open the app"},
    {"BulletLine", "Steps:\n- one\n* two", "Steps:\n[[comment()]]- one\n[[comment()]]* two"},
    {"HeadingLine", "= x", "[[comment()]]= x"},
    {"CitationLine", "> quoted", "[[comment()]]> quoted"},
    {"CodeBlockLine", "{{{", "[[comment()]]{{{"},
    {"BacktickOverMarkup", "`a *b* c`", "[[span(`)]]a '''b''' c`"},
    {"InvalidUtf8",
     "a\xff"
     "b",
     "a\xEF\xBF\xBD"
     "b"},
    {"LineSeparator",
     "a\xE2\x80\xA8"
     "b",
     "a b"},
    {"PlainText", "Nothing special here.", "Nothing special here."},
    // A "!" would change the character before the match that Trac's rules
    // look at: "!r3" is a revision, "!FooBar" a page name.
    {"BangWouldMakeRevision", "2r3:i\\\\x", "2[[span(r)]]3:i!\\\\x"},
    {"BangWouldMakePageName", "2FooBar.ticket:1", "2[[span(F)]]!ooBar.ticket:1"},
};
INSTANTIATE_TEST_SUITE_P(Escapes, Translation, testing::ValuesIn(kEscapes));

// A macro that the escaping puts in must not close a bracket the text left
// open: each "[" it could pair with becomes a span itself.
const TMarkupCase kInsertedMacros[] = {
    {"OpenMacroBeforeScheme", "x[[kcee?r,b0:~~",
     "x[[span([)]][[span([)]]kcee?r,b0:[[comment()]]!~~"},
    {"DigitsAreNoScheme", "x[[kcee?r,0:~~", "x[[kcee?r,0:!~~"},
    {"SchemeInsideEscapedLink", "a:b,c:~~", "!a:b,c:!~~"},
    {"OpenLinkBeforeScheme", "[x:~ b c:~~", "[[span([)]]x:~ b c:[[comment()]]!~~"},
    {"QuotedTargetHoldsBracket", "[\"a]b\" c d:~~", "[[span([)]]\"a]b\" c d:[[comment()]]!~~"},
    {"ClosedBracketStays", "[a] b:~~", "[a] b:[[comment()]]!~~"},
    {"ClosedMacroStays", "[[a]] b:~~", "![[a]] b:[[comment()]]!~~"},
    {"OpenMacroBeforeSpan", "[[x `a *b* c`", "[[span([)]][[span([)]]x [[span(`)]]a '''b''' c`"},
    {"BracketJustBeforeSpan", "[`a *b* c`", "[[span([)]][[span(`)]]a '''b''' c`"},
    {"LaterBracketOnly", "[a] [x b:~~", "[a] [[span([)]]x b:[[comment()]]!~~"},
    {"BangBeforeOpenBracket", "x ![y b:~~", "x [[span(!)]][[span([)]]y b:[[comment()]]!~~"},
    {"BracketBeforeBangBeforeOpenBracket", "[![\"a]b\" c d:~~",
     "[[span([)]][[span(!)]][[span([)]]\"a]b\" c d:[[comment()]]!~~"},
    // A span inside the run of an escaped link's target would lengthen it:
    // the link is taken apart instead.
    {"LinkRunsOverOpenBracket", "t:1,[ c:~~", "[[span(t)]]:1,[[span([)]] c:[[comment()]]!~~"},
    // So would one that only escaping further on puts in: the link is then
    // written anew.
    {"LinkRunsOverSpannedBang", "t:0,i!||", "[[span(t)]]:0,i[[span(!)]]!||"},
    {"LinkRunsOverSpannedBangAfterMatch", "c d:ati!~~", "c [[span(d)]]:ati[[span(!)]]!~~"},
    // A bracketed link whose quoted target reaches past its "]" would read
    // on to the "]" of a later macro: it is broken at its "[".
    {"QuotedTargetPastLinkEnd", "[m:']' b:^", "[[span([)]]!m:']' b:[[comment()]]!^"},
    {"EscapedQuotedTargetPastLinkEnd", "![m:']' b:^",
     "[[span(!)]][[span([)]]!m:']' b:[[comment()]]!^"},
    // A plain "!" before a span would escape it, and one before that too.
    {"BangsBeforeSpan", "x!!t:1,[ c", "x[[span(!)]][[span(!)]][[span(t)]]:1,[ c"},
};
// The "[[comment()]]" before each "!" that escapes a token after a scheme-like "x:" keeps the "!"
// from being read as part of that match.
INSTANTIATE_TEST_SUITE_P(InsertedMacros, Translation, testing::ValuesIn(kInsertedMacros));

// The exact list, in order, of every place where Trac cannot show what CVSTrac did: each entry is
// a loss kind and the 1-based line it is counted on.
struct TLossCase {
  const char* Name;
  const char* CvsTrac;
  std::vector<TMarkupLoss> Losses;
};

std::ostream& operator<<(std::ostream& out, const TLossCase& c) { return out << c.Name; }

class Losses : public testing::TestWithParam<TLossCase> {};

// The whole vector is compared, so the count, the order, the kinds and the lines must all match.
TEST_P(Losses, AreCountedWithTheirLine) {
  EXPECT_EQ(TranslateMarkup(GetParam().CvsTrac, Project()).Losses, GetParam().Losses);
}

const TLossCase kLosses[] = {
    {"ExactTextHasNone", "*a* _b_ =c= FooBar #3 [4] http://x/ {wiki: A b}\n\n*: x\n  y", {}},
    {"LinkInFixed", "a\n=FooBar, ok=", {{EMarkupLoss::LinkInFixedFont, 2}}},
    {"LinkMarkupInFixed", "=see {wiki: FooBar the page}=", {{EMarkupLoss::LinkInFixedFont, 1}}},
    {"VerbatimLink", "  {wiki: FooBar x}", {{EMarkupLoss::MarkupInVerbatim, 1}}},
    {"HtmlInVerbatim", "  a\n  <html>b</html>", {{EMarkupLoss::HtmlSplitsBlock, 2}}},
    {"Report", "x\n{report: 2}", {{EMarkupLoss::ReportAsLink, 2}}},
    {"Unmapped", "{link: setup x}", {{EMarkupLoss::UnmappedLink, 1}}},
    {"Custom", "{mytype: x}", {{EMarkupLoss::CustomMarkup, 1}}},
    {"BigBoldOverLines", "**a\nb**", {{EMarkupLoss::BigBoldSize, 1}}},
    {"Bulletless", "\n_: x", {{EMarkupLoss::BulletlessList, 2}}},
    {"SkippedLevel", "*: a\n*::: b", {{EMarkupLoss::SkippedListLevel, 2}}},
    {"CellVerbatim", "|  a|", {{EMarkupLoss::TableCellBlock, 1}}},
    {"Caption", "{image: x.png a,b}", {{EMarkupLoss::ImageCaptionComma, 1}}},
    {"Separator", "a\n\xE2\x80\xA8", {{EMarkupLoss::LineSeparator, 2}}},
};
INSTANTIATE_TEST_SUITE_P(Kinds, Losses, testing::ValuesIn(kLosses));

}  // namespace
