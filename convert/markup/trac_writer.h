#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/markup/markup_loss.h"

// Writes Trac wiki text from what the CVSTrac reader finds, block by block
// and line by line. Text CVSTrac showed plainly comes in as literal runs
// and leaves escaped ("!" before each match of Trac's rules, a macro that
// renders nothing or a one-character span where "!" cannot serve);
// constructs come in as the Trac markup that renders them. A line is
// assembled whole before it is escaped, because Trac's rules read across
// the boundaries of the pieces it is made of.
namespace markup {

enum class EFont { None, Bold, BigBold, BiggerBold, Italic, Fixed };

class TTracWriter {
 public:
  TTracWriter() = default;
  explicit TTracWriter(std::vector<TMarkupLoss>& losses) { Start(losses); }

  // Starts a text anew, its losses going to `losses`. The room for
  // assembling and escaping lines is kept from text to text, as a writer
  // serves the many texts of a run one after the other.
  void Start(std::vector<TMarkupLoss>& losses);
  // Gives back the room a very long line took.
  void ReleaseLargeRoom();

  // Room for the Trac text, when its size can be foreseen.
  void Reserve(std::size_t bytes) { out_.reserve(bytes); }

  // The source line (from 1) that what follows comes from, for losses.
  void SetSourceLine(std::size_t line) { sourceLine_ = line; }
  void Loss(EMarkupLoss kind);

  // Inline content of the current line.
  void Literal(std::string_view text);
  void Markup(std::string_view trac);
  // A link Trac may find by itself in `bare` (a page name, a URL, #N), or
  // else writes as `explicitForm`.
  void Link(std::string_view bare, std::string_view explicitForm);
  void OpenFont(EFont font);
  void CloseFont();
  EFont Font() const { return font_; }

  // Structure.
  void EndLine();  // a line end inside a paragraph (or a list item)
  void EndParagraph(bool listContinues);
  void ListItem(int depth, bool numbered, int number);
  void IndentedItem(int depth);
  void Rule();
  void BeginTableRow();
  void TableCell();
  void EndTableRow();
  void Verbatim(std::string_view text);
  void HtmlBlock(std::string_view html);
  void Block(std::string_view lines);  // lines of their own, e.g. a processor

  std::string Finish();

 private:
  struct TSegment {
    std::string Text;
    bool Literal;
    std::string Explicit;  // for a bare link: the form written when Trac would not find it
  };
  enum class ELineKind { Paragraph, ListItem, Indented, TableRow };

  void Push(std::string_view text, bool literal);
  void FlushCode();
  void FlushLine();
  void CloseBigBold(EFont font);
  void DecideLinks(std::vector<TSegment>& segments);
  void Glue(std::vector<TSegment>& segments);
  void EscapeLine(std::vector<TSegment>& segments, std::string& out);
  void Append(std::string_view prefix, std::string_view line);

  std::vector<TMarkupLoss>* losses_ = nullptr;
  std::size_t sourceLine_ = 1;
  std::string out_;
  std::vector<TSegment> line_;
  ELineKind lineKind_ = ELineKind::Paragraph;
  bool atLineStart_ = true;
  EFont font_ = EFont::None;
  std::string code_;             // fixed-font text not yet written
  std::size_t bigBoldOpen_ = 0;  // segment index + 1 of a big bold's opening token
  bool blankPending_ = false;
  bool firstCell_ = false;
  std::size_t indent_ = 0;
  // Room for escaping a line, kept from line to line.
  std::vector<TSegment> glued_;
  std::string raw_;
  std::vector<std::size_t> ends_;
  std::vector<char> literal_;
  std::string escaped_;
  std::string word_;  // a link with what follows it up to a blank
};

// `text` as the argument of a one-character span: Trac formats it on its
// own, so a character that is a rule's match alone gets its "!", and a
// comma, which would split the arguments, its backslash.
std::string SpanCharacter(std::string_view text);

}  // namespace markup
