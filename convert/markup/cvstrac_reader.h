#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/markup/markup_context.h"
#include "convert/markup/trac_writer.h"

// Reads a text by CVSTrac's formatting rules in one pass, as CVSTrac's
// formatter walks it: character by character, with flags for the start of
// a paragraph, a line and a word, one font at a time, a stack of list
// levels and verbatim paragraphs. What it finds goes to the Trac writer.
// Character classes are those of the C locale: only ASCII letters, digits
// and blanks count as such.
namespace markup {

// The text with CR LF and CR made LF, NUL dropped, bytes that are not UTF-8
// made U+FFFD, and the characters at which Trac ends a line (but LF) made
// spaces, each such one counted.
std::string NormalizeText(std::string_view text, std::vector<TMarkupLoss>& losses);
// Whether NormalizeText would return the text as it is.
bool IsNormalized(std::string_view text);

class TCvsTracReader {
 public:
  // `text` is normalized. A reader for a table cell (`inCell`) reads one
  // cell's text into the writer's current row; `firstLine` is the source
  // line the text starts on.
  TCvsTracReader(std::string_view text, const TMarkupContext& context, TTracWriter& writer,
                 bool inCell = false, std::size_t firstLine = 1);

  void Read();

 private:
  struct TMarkup {
    std::string_view Type;
    std::string_view Key;
    std::string_view Args;
    std::string_view Content;  // from the key to the end of the arguments
    std::size_t End = 0;
  };
  enum class EList { Bullet, Number, Indent };
  struct TListLevel {
    EList Type;
    int Count;
  };

  bool IsSpaceAt(std::size_t pos) const;
  std::size_t BlankLines(std::size_t pos) const;
  bool ListItemAt(std::size_t pos, int& depth, EList& type, std::size_t& content) const;
  std::size_t RuleEnd(std::size_t pos) const;
  bool TableRowAt(std::size_t pos, std::vector<std::string_view>& cells, std::size_t& end) const;
  bool MarkupAt(std::size_t pos, TMarkup& markup) const;
  bool IsKnownMarkup(std::string_view type) const;
  bool HtmlAt(std::size_t pos, std::size_t& close) const;
  std::size_t WikiNameLength(std::size_t pos) const;
  std::size_t UrlLength(std::size_t pos) const;
  std::size_t NumberLength(std::size_t pos, std::int64_t largest) const;
  bool FontTerminatorAfter(std::size_t pos, char c, int count);
  std::size_t FontEndLength(std::size_t pos) const;
  std::size_t LineOf(std::size_t pos) const;
  bool EndsWord(std::size_t pos) const;
  std::size_t BraceClose(std::size_t pos) const;

  bool StartsPlainWord(std::size_t pos) const;
  bool WordStartConstruct();
  void HandleMarkup(const TMarkup& markup);
  void HandleVerbatimMarkup(const TMarkup& markup);
  void HandleHtml(std::size_t close);
  void HandleListItem(int depth, EList type);
  void HandleTableRow(const std::vector<std::string_view>& cells);
  void ParagraphBreak();
  void StartVerbatim();
  void EndVerbatim();
  void OpenFont(EFont font, int stars);
  void CloseFont();
  void FlushLiteral();
  void Loss(EMarkupLoss kind, std::size_t pos);

  std::string_view text_;
  const TMarkupContext& context_;
  TTracWriter& writer_;
  bool inCell_;
  std::size_t firstLine_;

  // What the reader looks up in the text is found when first asked for, not
  // set up for the whole text: most texts are short and hold little markup.
  struct TRange {
    std::size_t From = std::string_view::npos;
    std::size_t End = std::string_view::npos;
  };
  mutable std::size_t countedTo_ = 0;  // lines counted up to here
  mutable std::size_t linesBefore_ = 0;
  mutable TRange punctuationRun_;  // the last run of punctuation asked about
  mutable bool punctuationEndsWord_ = false;
  struct TBrace {
    std::size_t Open;   // a "{"
    std::size_t Close;  // its "}" on the same line, or npos
  };
  mutable TRange bracesLine_;  // the line whose braces are paired
  mutable std::vector<TBrace> braces_;
  mutable std::vector<std::size_t> openBraces_;
  struct THtmlSearch {
    std::size_t From = std::string_view::npos;
    std::size_t Found = std::string_view::npos;  // the first "</html>" from there
  };
  mutable THtmlSearch htmlSearch_;

  std::size_t pos_ = 0;
  std::size_t literalStart_ = std::string_view::npos;
  bool paraStart_ = true;
  bool lineStart_ = true;
  bool wordStart_ = true;
  bool inPre_ = false;
  std::string pre_;
  EFont font_ = EFont::None;
  int fontStars_ = 0;
  std::vector<TListLevel> lists_;
  // Where the last search for a font's end started and what it found, for
  // each of "_", "=", "*", "**", "***".
  struct TSearch {
    std::size_t From = std::string_view::npos;
    std::size_t Found = std::string_view::npos;
    std::size_t Limit = 0;
  };
  TSearch searches_[5];
};

}  // namespace markup
