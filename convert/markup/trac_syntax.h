#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Trac 1.6's wiki parser as far as the translation needs it: where, in one
// line, Trac finds a match of one of its rules, and how far the match
// reaches. The rules are those of a Trac with its default components, in
// the order Trac tries them: font styles, inline code, page names, ticket,
// report, changeset and log links, line breaks, e-mail addresses, links in
// any scheme, bracketed links, anchors, macros, headings, lists,
// definitions, table rows and cells. A rule that Trac lets a leading "!"
// escape is "escapable": "!" before such a match shows the matched text as
// it is.
namespace markup {

struct TTracMatch {
  std::size_t End = 0;     // one past the match; 0 when there is none
  bool Escapable = false;  // Trac shows "!" + the match as the match's text
  // For a link whose target Trac ends at its last letter, digit, "/" or "="
  // before a blank: where that run ends. Such a letter put anywhere before
  // it would lengthen the match.
  std::size_t RunEnd = 0;
  bool Found() const { return End != 0; }
};

// One line as Trac scans it: at each position the first rule that matches
// there wins, and scanning goes on after it. Lookup tables, built for a
// line the first time a rule needs them, and the last run of each kind of
// character kept, keep every match attempt short, so a line is scanned in
// time linear in its length. Those are kept in the object even by const
// calls: one object serves one thread. The line may not hold a line break.
class TTracLine {
 public:
  // `lineStart`: whether position 0 is where Trac's line starts, so that
  // headings, list items and indentation can match there.
  explicit TTracLine(std::string_view line, bool lineStart = false);

  // The match at `pos` (a character boundary) when the character before it
  // is `before` (0 at the start of the line; it need not be line[pos - 1],
  // as escaping puts characters before positions).
  TTracMatch MatchAt(std::size_t pos, char32_t before) const;

  // The match at `pos` as Trac reads it once a "!" is put just before it.
  // It may differ from MatchAt's: the rules that look at the character
  // before a match (page names, revisions, tickets) then see the "!".
  TTracMatch EscapedMatchAt(std::size_t pos) const;

  // The first position from `pos` (before `limit`) at which a match may
  // start, when the character before `pos` is `before`: the characters up
  // to it are plain whatever comes after them. A cheap scan that lets a
  // caller copy plain text in runs.
  std::size_t PlainEnd(std::size_t pos, char32_t before, std::size_t limit) const;

  std::string_view Text() const { return line_; }

  // Where a heading or a list item that starts the line ends (the line must
  // start Trac's line); npos when there is none.
  std::size_t HeadingOrListEnd() const { return LineStartRule(0); }

 private:
  bool MayMatchAt(std::size_t pos, char32_t before) const;
  TTracMatch Match(bool bang, std::size_t q, char32_t beforeQ, std::size_t r, bool lineStart) const;
  bool WordRunMayMatch(std::size_t pos) const;
  std::size_t NextAddressRun() const;
  bool PageNameMayStart(std::size_t pos) const;
  std::size_t FontToken(std::size_t q) const;
  std::size_t InlineCode(std::size_t q) const;
  std::size_t PageNameLink(std::size_t q, char32_t before) const;
  std::size_t PageName(std::size_t q) const;
  std::size_t PageNameSuffix(std::size_t e) const;
  bool PageNameMayEnd(std::size_t h) const;
  std::size_t LabelledPageName(std::size_t q) const;
  std::size_t QuotedPageName(std::size_t q) const;
  std::size_t TicketLink(std::size_t q, char32_t before) const;
  std::size_t ReportLink(std::size_t q) const;
  std::size_t ChangesetLink(std::size_t q) const;
  std::size_t LogLink(std::size_t q) const;
  std::size_t RevisionLink(std::size_t r, bool ranges) const;
  std::size_t Email(std::size_t q) const;
  std::size_t BracketedSchemeLink(std::size_t q) const;
  std::size_t SchemeLink(std::size_t q, std::size_t& runEnd) const;
  std::size_t BracketLink(std::size_t q) const;
  std::size_t Anchor(std::size_t q) const;
  std::size_t Macro(std::size_t q) const;
  std::size_t LineStartRule(std::size_t pos) const;
  std::size_t TableRowSeparator(std::size_t q) const;
  std::size_t TableCell(std::size_t q) const;

  std::size_t Quoted(std::size_t q) const;
  std::size_t Ranges(std::size_t q) const;
  std::size_t SchemeEnd(std::size_t q) const;
  std::size_t SpacesEnd(std::size_t q) const;
  std::size_t EmailNameEnd(std::size_t q) const;
  char32_t At(std::size_t pos) const;
  std::size_t Next(std::size_t pos) const;

  // The lookup tables below are built the first time a rule needs them:
  // most lines hold none of the characters that call for them.
  const std::vector<std::size_t>& NextCloseBracket() const;
  const std::vector<std::size_t>& NextCodeEnd() const;
  const std::vector<std::size_t>& NextBacktick() const;
  const std::vector<std::size_t>& NextGreater() const;
  const std::vector<std::size_t>& NextApostrophe() const;
  const std::vector<std::size_t>& NextQuote() const;
  const std::vector<std::size_t>& MacroEnd() const;
  const std::vector<std::size_t>& DotSlashEnd() const;
  void ScanTargetRun(std::size_t middle) const;

  std::string_view line_;
  bool lineStart_;
  // For each byte position: the next position at or after it holding the
  // named text (npos when there is none).
  mutable std::vector<std::size_t> nextCloseBracket_;
  mutable std::vector<std::size_t> nextCodeEnd_;  // "}}}"
  mutable std::vector<std::size_t> nextBacktick_;
  mutable std::vector<std::size_t> nextGreater_;
  mutable std::vector<std::size_t> nextApostrophe_;
  mutable std::vector<std::size_t> nextQuote_;
  // For each byte position: where a run of the named kind starting there ends.
  mutable std::vector<std::size_t> macroEnd_;     // [^]]|][^]] pairs of a macro call
  mutable std::vector<std::size_t> dotSlashEnd_;  // (?:\.?\.?/)*
  // The page name that starts at a position, computed once for a run of
  // positions that share it.
  mutable std::size_t pageNameAt_ = std::string_view::npos;
  mutable std::size_t pageNameEnd_ = 0;
  // The capitals with their small letters of the page name being read.
  struct TPageNameUnit {
    std::size_t End;
    bool Slash;
  };
  mutable std::vector<TPageNameUnit> pageNameUnits_;
  // The last run of scheme characters, of e-mail name characters and of
  // blanks found: a position inside one ends where the run does, so a scan
  // over a word or a row of blanks reads each character once.
  struct TRun {
    std::size_t From = 0;
    std::size_t End = 0;
  };
  mutable TRun schemeRun_, emailRun_, spaceRun_;
  // The runs of e-mail name characters that end in "@" or ":", in the
  // order of the line: only in one of them can an e-mail address or a
  // scheme:target start. Found from the line's "@" and ":" the first time a
  // word asks; `addressRunAt_` is the first run that does not end before
  // the last position asked about.
  mutable std::vector<TRun> addressRuns_;
  mutable bool addressRunsFound_ = false;
  mutable std::size_t addressRunAt_ = 0;
  // The last target run of a bracketed link, with and without stopping at
  // a zero-width space.
  mutable TRun bracketRun_, bracketRunZeroWidth_;
  // The last run of a scheme:target's middle scanned, and its last
  // character that may end a target ([\w/=] but "_"), or npos.
  mutable TRun targetRun_;
  mutable std::size_t targetRunLast_ = std::string_view::npos;
};

// Whether Trac, seeing `line` as a whole line outside a code block, reads it
// as anything but a line of a paragraph: an empty line, a line starting with
// blanks (indentation, definitions), a heading, a list item, a code block,
// a rule ("----" at its start), or a citation (">" after blanks). Such a
// line keeps its text only behind a macro that renders nothing.
bool StartsTracBlock(std::string_view line);

}  // namespace markup
