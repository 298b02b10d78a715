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
// there wins, and scanning goes on after it. Lookup tables built once per
// line keep every match attempt short, so a line is scanned in time linear
// in its length. The line may not hold a line break.
class TTracLine {
 public:
  // `lineStart`: whether position 0 is where Trac's line starts, so that
  // headings, list items and indentation can match there.
  explicit TTracLine(std::string_view line, bool lineStart = false);

  // The match at `pos` (a character boundary) when the character before it
  // is `before` (0 at the start of the line; it need not be line[pos - 1],
  // as escaping puts characters before positions).
  TTracMatch MatchAt(std::size_t pos, char32_t before) const;

  std::string_view Text() const { return line_; }

 private:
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
  std::size_t RevisionLink(std::size_t pos, char32_t before, bool ranges) const;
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
  char32_t At(std::size_t pos) const;
  std::size_t Next(std::size_t pos) const;

  std::string_view line_;
  bool lineStart_;
  // For each byte position: the next position at or after it holding the
  // named text (npos when there is none).
  std::vector<std::size_t> nextCloseBracket_;
  std::vector<std::size_t> nextCodeEnd_;  // "}}}"
  std::vector<std::size_t> nextBacktick_;
  std::vector<std::size_t> nextGreater_;
  std::vector<std::size_t> nextApostrophe_;
  std::vector<std::size_t> nextQuote_;
  // For each byte position: where a run of the named kind starting there ends.
  std::vector<std::size_t> macroEnd_;        // [^]]|][^]] pairs of a macro call
  std::vector<std::size_t> dotSlashEnd_;     // (?:\.?\.?/)*
  std::vector<std::size_t> targetEnd_;       // the middle of a scheme:target
  std::vector<std::size_t> lastTargetChar_;  // last [\w/=] (not _) starting before
  // The page name that starts at a position, computed once for a run of
  // positions that share it.
  mutable std::size_t pageNameAt_ = std::string_view::npos;
  mutable std::size_t pageNameEnd_ = 0;
};

// Whether Trac, seeing `line` as a whole line outside a code block, reads it
// as anything but a line of a paragraph: an empty line, a line starting with
// blanks (indentation, definitions), a heading, a list item, a code block,
// a rule ("----" at its start), or a citation (">" after blanks). Such a
// line keeps its text only behind a macro that renders nothing.
bool StartsTracBlock(std::string_view line);

}  // namespace markup
