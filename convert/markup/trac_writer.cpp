#include "convert/markup/trac_writer.h"

#include <algorithm>
#include <type_traits>

#include "convert/markup/trac_syntax.h"
#include "convert/markup/unicode_classes.h"

namespace markup {
namespace {

constexpr std::string_view kNothing = "[[comment()]]";

bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '+' || c == '.' || c == '_';
}

// Whether `out` ends in "scheme:", after which a "!" would be read as the
// start of a link's target: a letter and the scheme characters after it, at
// or after `plainFrom`, where Trac may start a link.
bool SchemeEndsAt(std::string_view out, std::size_t plainFrom) {
  if (out.empty() || out.back() != ':') return false;
  bool letter = false;
  for (std::size_t i = out.size() - 1; i > plainFrom && IsSchemeChar(out[i - 1]); --i) {
    letter = letter || IsAsciiLetter(out[i - 1]);
  }
  return letter;
}

std::string Wrapped(std::string_view character) {
  return "[[span(" + SpanCharacter(character) + ")]]";
}

// Text inside a code block or an HTML block, where a line that is only
// "}}}" or opens another block would end or nest it: its braces as
// character references, and markup characters as entities.
std::string HtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '{':
        out += "&#123;";
        break;
      case '}':
        out += "&#125;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string BracesAsReferences(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  for (const char c : html) {
    if (c == '{') {
      out += "&#123;";
    } else if (c == '}') {
      out += "&#125;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string_view TrimTracSpace(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size()) {
    const TCodePoint cp = DecodeAt(line, start);
    if (!IsTracSpace(cp.Value)) break;
    start += cp.Length;
  }
  std::size_t end = line.size();
  while (end > start) {
    const char32_t c = DecodeBefore(line, end, start);
    if (!IsTracSpace(c)) break;
    std::string tmp;
    AppendUtf8(tmp, c);
    end -= tmp.size();
  }
  return line.substr(start, end - start);
}

// A line that would end a code block or open one inside it.
bool EndsOrOpensCodeBlock(std::string_view line) {
  const std::string_view stripped = TrimTracSpace(line);
  if (stripped == "}}}") return true;
  if (stripped.substr(0, 3) != "{{{" || line.find("}}}") != std::string_view::npos) return false;
  const std::string_view rest = TrimTracSpace(stripped.substr(3));
  return rest.empty() || rest.substr(0, 2) == "#!";
}

// Plain "[" characters of a line being escaped, and whether Trac could pair
// one with a macro the escaping inserts. Escaping decides on the line as
// assembled (the raw line); a "[" that matches nothing there may still open
// a bracket that the "]" of an inserted "[[comment()]]" or "[[span(c)]]"
// would close: "[[" reaches the first "]]" after it, any other bracketed
// link the first "]" (after a quoted target, which may hold one). Such a
// "[" is written as a one-character span itself before the macro goes in.
// Everything is decided in raw positions, once per "[": linear in the line.
class TBracketGuard {
 public:
  explicit TBracketGuard(std::string_view raw) : raw_(raw) {}

  // The plain "[" at raw position `pos` was written at `outPos`.
  void Plain(std::size_t pos, std::size_t outPos) {
    if (lastPlain_ + 1 == pos) doubles_.push_back({pos - 1, lastPlainOut_});
    lastPlain_ = pos;
    lastPlainOut_ = outPos;
    singles_.push_back({pos, outPos});
    const std::size_t close = QuotedTargetClose(pos);
    if (close != kNoPos) {
      (raw_[close] == '\'' ? apostrophes_ : quotes_).Items.push_back({close, outPos});
    }
  }

  // Whether a bracketed link whose "[" is at `pos` ends, at `end`, before
  // the closing quote of a quoted target: a "]" after that quote, which a
  // macro put in later brings, would let Trac read the longer, quoted form.
  bool QuoteRunsPast(std::size_t pos, std::size_t end) const {
    if (pos >= raw_.size() || raw_[pos] != '[') return false;
    const std::size_t close = QuotedTargetClose(pos);
    return close != kNoPos && close >= end;
  }

  // A macro goes in just before raw position `pos`: the plain "[" that it
  // could close are marked to be written as spans.
  void BeforeMacro(std::size_t pos) {
    for (; scanned_ < pos; ++scanned_) {
      if (raw_[scanned_] != ']') continue;
      if (scanned_ > 0 && raw_[scanned_ - 1] == ']') lastDoubleClose_ = scanned_ - 1;
      lastClose_ = scanned_;
    }
    // A "]" (or "]]") at or after `from` and before `pos` settles a bracket.
    const auto settled = [](std::size_t last, std::size_t from) {
      return last != kNoPos && last >= from;
    };
    for (const TOpen& open : singles_) {
      if (!settled(lastClose_, open.Pos + 1)) broken_.push_back(open.OutPos);
    }
    singles_.clear();
    for (const TOpen& open : doubles_) {
      if (!settled(lastDoubleClose_, open.Pos + 2)) broken_.push_back(open.OutPos);
    }
    doubles_.clear();
    for (TQueue* pending : {&apostrophes_, &quotes_}) {
      for (; pending->Head < pending->Items.size() && pending->Items[pending->Head].Pos < pos;
           ++pending->Head) {
        const TOpen& open = pending->Items[pending->Head];
        if (!settled(lastClose_, open.Pos + 1)) broken_.push_back(open.OutPos);
      }
    }
    lastPlain_ = kNoPos - 1;
  }

  // `out` with every marked "[" written as a span, and the "!" just before
  // it too, which would escape the span.
  void Apply(std::string& out) {
    if (broken_.empty()) return;
    std::sort(broken_.begin(), broken_.end());
    broken_.erase(std::unique(broken_.begin(), broken_.end()), broken_.end());
    std::string fixed;
    fixed.reserve(out.size() + broken_.size() * 12);
    std::size_t from = 0;
    for (const std::size_t at : broken_) {
      // The "!" and "[" just before it go in spans too: a plain "[" right
      // before an inserted span would pair with it in turn.
      std::size_t start = at;
      while (start > from && (out[start - 1] == '!' || out[start - 1] == '[')) --start;
      fixed.append(out, from, start - from);
      for (; start < at; ++start) fixed += Wrapped(std::string_view(out).substr(start, 1));
      fixed += Wrapped("[");
      from = at + 1;
    }
    fixed.append(out, from, std::string::npos);
    out.swap(fixed);
  }

 private:
  static constexpr std::size_t kNoPos = std::string_view::npos;
  struct TOpen {
    std::size_t Pos;  // raw position of the "[" (of the closing quote for quoted targets)
    std::size_t OutPos;
  };

  // Where a quoted target starts after a "[": at once (["page"]), after a
  // scheme ([wiki:'page']) or after two ([trac:wiki:'page']).
  std::size_t QuotedTargetStart(std::size_t at) const {
    for (int schemes = 0; schemes < 3; ++schemes) {
      if (at >= raw_.size()) return kNoPos;
      if (raw_[at] == '\'' || raw_[at] == '"') return at;
      if (schemes == 2 || !IsAsciiLetter(raw_[at])) return kNoPos;
      std::size_t end = at + 1;
      while (end < raw_.size() && IsSchemeChar(raw_[end])) ++end;
      if (end >= raw_.size() || raw_[end] != ':') return kNoPos;
      at = end + 1;
    }
    return kNoPos;
  }

  // The closing quote of a non-empty quoted target after the "[" at `pos`;
  // kNoPos when there is none.
  std::size_t QuotedTargetClose(std::size_t pos) const {
    const std::size_t quote = QuotedTargetStart(pos + 1);
    if (quote == kNoPos) return kNoPos;
    const std::size_t close = raw_.find(raw_[quote], quote + 1);
    return close != std::string_view::npos && close > quote + 1 ? close : kNoPos;
  }

  std::string_view raw_;
  std::vector<TOpen> singles_;  // plain "[" since the last macro
  std::vector<TOpen> doubles_;  // plain "[[" since the last macro
  // Brackets with a quoted target, by the position of their closing quote;
  // those before Head are settled.
  struct TQueue {
    std::vector<TOpen> Items;
    std::size_t Head = 0;
  };
  TQueue apostrophes_, quotes_;
  std::vector<std::size_t> broken_;
  std::size_t lastPlain_ = kNoPos - 1;
  std::size_t lastPlainOut_ = 0;
  std::size_t scanned_ = 0;
  std::size_t lastClose_ = kNoPos;        // the last "]" before the scanned position
  std::size_t lastDoubleClose_ = kNoPos;  // the start of the last "]]" before it
};

// Whether a link of scheme:target escaped with "!" could be lengthened by a
// macro the escaping puts in later: its target runs on without a blank over
// characters Trac does not end it at, and among them is one that may get a
// macro before it ("[", "{", "`"), or a place where a macro went in once
// already (found only when it goes in: the escaping then writes the link
// anew). Successive links have runs that do not overlap, so the line is
// read once.
class TRunCheck {
 public:
  explicit TRunCheck(std::string_view raw) : raw_(raw) {}

  bool MeetsMacro(const TTracMatch& match) {
    if (match.RunEnd <= match.End) return false;
    if (match.End != from_ || match.RunEnd != to_) {
      from_ = match.End;
      to_ = match.RunEnd;
      meets_ = raw_.substr(from_, to_ - from_).find_first_of("[{`") != std::string_view::npos;
      const auto macro = std::lower_bound(macros_.begin(), macros_.end(), from_);
      meets_ = meets_ || (macro != macros_.end() && *macro < to_);
    }
    return meets_;
  }

  // A macro went in before raw position `pos`, inside the run of a link
  // escaped earlier, which the escaping then writes anew.
  void NoteMacro(std::size_t pos) {
    macros_.insert(std::upper_bound(macros_.begin(), macros_.end(), pos), pos);
    from_ = to_ = 0;
  }

 private:
  std::string_view raw_;
  std::size_t from_ = 0;
  std::size_t to_ = 0;
  bool meets_ = false;
  std::vector<std::size_t> macros_;  // sorted
};

// Whether "!" put before the match at `pos` escapes that very match. Trac's
// rules for page names, revisions and tickets look at the character before
// a match, which the "!" replaces: "2r3:x" is a link from "r3:" on, but
// "2!r3:x" a revision "!r3" and then other text.
bool BangKeepsMatch(const TTracLine& line, std::size_t pos, char32_t before,
                    const TTracMatch& match) {
  if (!IsTracWord(before) && before != '/' && before != '&') return true;
  return line.EscapedMatchAt(pos).End == match.End;
}

}  // namespace

std::string SpanCharacter(std::string_view text) {
  if (text == ",") return "\\,";
  const TTracLine alone(text, false);
  const TTracMatch match = alone.MatchAt(0, 0);
  return match.Found() && match.Escapable ? "!" + std::string(text) : std::string(text);
}

void TTracWriter::Start(std::vector<TMarkupLoss>& losses) {
  losses_ = &losses;
  sourceLine_ = 1;
  out_.clear();
  line_.clear();
  lineKind_ = ELineKind::Paragraph;
  atLineStart_ = true;
  font_ = EFont::None;
  code_.clear();
  bigBoldOpen_ = 0;
  blankPending_ = false;
  firstCell_ = false;
  indent_ = 0;
}

void TTracWriter::ReleaseLargeRoom() {
  // Room for lines of a few kilobytes is kept; a longer line's goes back
  // at once rather than stay beside the texts that follow.
  constexpr std::size_t kKept = 16 * 1024;
  const auto release = [](auto& room, std::size_t kept) {
    if (room.capacity() > kept) std::remove_reference_t<decltype(room)>().swap(room);
  };
  release(out_, kKept);
  release(code_, kKept);
  release(raw_, kKept);
  release(escaped_, kKept);
  release(word_, kKept);
  release(ends_, kKept / 64);
  release(literal_, kKept / 64);
  release(line_, kKept / 64);
  release(glued_, kKept / 64);
}

void TTracWriter::Loss(EMarkupLoss kind) { losses_->push_back({kind, sourceLine_}); }

void TTracWriter::Push(std::string_view text, bool literal) {
  if (text.empty()) return;
  if (literal && !line_.empty() && line_.back().Literal && line_.back().Explicit.empty()) {
    line_.back().Text += text;
  } else {
    line_.push_back({std::string(text), literal, {}});
  }
}

void TTracWriter::Literal(std::string_view text) {
  if (atLineStart_) {
    std::size_t skip = 0;
    while (skip < text.size() && IsAsciiSpace(text[skip])) ++skip;
    text.remove_prefix(skip);
    if (text.empty()) return;
    atLineStart_ = false;
  }
  if (font_ == EFont::Fixed) {
    code_ += text;
  } else {
    Push(text, true);
  }
}

void TTracWriter::Markup(std::string_view trac) {
  FlushCode();
  atLineStart_ = false;
  Push(trac, false);
}

void TTracWriter::Link(std::string_view bare, std::string_view explicitForm) {
  if (font_ == EFont::Fixed) Loss(EMarkupLoss::LinkInFixedFont);
  FlushCode();
  atLineStart_ = false;
  line_.push_back({std::string(bare), false, std::string(explicitForm)});
}

void TTracWriter::OpenFont(EFont font) {
  font_ = font;
  switch (font) {
    case EFont::Bold:
      Markup("'''");
      break;
    case EFont::BigBold:
    case EFont::BiggerBold:
      Markup("'''");
      bigBoldOpen_ = line_.size();
      break;
    case EFont::Italic:
      Markup("''");
      break;
    case EFont::Fixed:
    case EFont::None:
      break;
  }
}

void TTracWriter::CloseFont() {
  const EFont font = font_;
  font_ = EFont::None;
  switch (font) {
    case EFont::Bold:
      Markup("'''");
      break;
    case EFont::BigBold:
    case EFont::BiggerBold:
      CloseBigBold(font);
      break;
    case EFont::Italic:
      Markup("''");
      break;
    case EFont::Fixed:
      FlushCode();
      break;
    case EFont::None:
      break;
  }
}

// Big bold is a span of larger text around bold text when everything in it
// is plain text on one line; otherwise it stays bold in the normal size.
void TTracWriter::CloseBigBold(EFont font) {
  const std::size_t open = bigBoldOpen_;
  bigBoldOpen_ = 0;
  bool plain = open != 0;
  std::string content;
  for (std::size_t i = open; plain && i < line_.size(); ++i) {
    plain = line_[i].Literal;
    content += line_[i].Text;
  }
  std::string inner;
  if (plain) {
    std::vector<TSegment> segments{{"'''", false, {}}, {content, true, {}}, {"'''", false, {}}};
    EscapeLine(segments, inner);
    plain = inner.find("]]") == std::string::npos;
  }
  if (!plain) {
    if (open != 0) Loss(EMarkupLoss::BigBoldSize);
    Markup("'''");
    return;
  }
  std::string argument;
  for (const char c : inner) {
    if (c == ',') argument += '\\';
    argument += c;
  }
  line_.resize(open);
  line_.back().Text = "[[span(" + argument +
                      ", style=font-size:" + (font == EFont::BiggerBold ? "x-large" : "larger") +
                      ")]]";
}

// Fixed-width text as inline code: {{{x}}} unless x holds "}}}" or ends in
// "}", `x` unless it holds a backtick, and in pieces when it has both.
void TTracWriter::FlushCode() {
  std::string_view rest = code_;
  while (!rest.empty()) {
    const std::size_t close = rest.find("}}}");
    std::size_t braces = close == std::string_view::npos ? rest.size() : close + 2;
    while (braces > 0 && rest[braces - 1] == '}') --braces;
    const std::size_t ticks = std::min(rest.find('`'), rest.size());
    if (braces >= ticks) {
      Push("{{{" + std::string(rest.substr(0, braces)) + "}}}", false);
      rest.remove_prefix(braces);
    } else {
      Push("`" + std::string(rest.substr(0, ticks)) + "`", false);
      rest.remove_prefix(ticks);
    }
  }
  code_.clear();
}

void TTracWriter::EndLine() {
  if (lineKind_ == ELineKind::ListItem || lineKind_ == ELineKind::Indented) {
    // The next source line continues the item: joined by a space, which
    // the browser shows as the line end it was.
    if (font_ == EFont::Fixed) {
      code_ += ' ';
    } else {
      Push(" ", true);
    }
    atLineStart_ = true;
    return;
  }
  FlushLine();
}

void TTracWriter::EndParagraph(bool listContinues) {
  FlushLine();
  if (!listContinues) blankPending_ = true;
}

void TTracWriter::ListItem(int depth, bool numbered, int number) {
  const EFont font = font_;
  const bool token = font == EFont::Bold || font == EFont::BigBold || font == EFont::BiggerBold ||
                     font == EFont::Italic;
  const std::string_view mark = font == EFont::Italic ? "''" : "'''";
  if (!line_.empty() && line_.back().Literal) {
    std::string& last = line_.back().Text;
    while (!last.empty() && IsAsciiSpace(last.back())) last.pop_back();
  }
  if (token) Markup(mark);
  FlushLine();
  lineKind_ = ELineKind::ListItem;
  std::string prefix(static_cast<std::size_t>(2 * depth - 1), ' ');
  prefix += numbered ? std::to_string(number) + ". " : "* ";
  Push(prefix, false);
  if (token) {
    Push(mark, false);
    if (font != EFont::Italic) font_ = EFont::Bold;
  }
  atLineStart_ = true;
}

void TTracWriter::IndentedItem(int depth) {
  FlushLine();
  lineKind_ = ELineKind::Indented;
  indent_ = static_cast<std::size_t>(2 * depth);
  atLineStart_ = true;
}

void TTracWriter::Rule() {
  FlushLine();
  Append({}, "----");
}

void TTracWriter::BeginTableRow() {
  FlushLine();
  lineKind_ = ELineKind::TableRow;
  Push("||", false);
  firstCell_ = true;
}

void TTracWriter::TableCell() {
  FlushCode();
  Push(firstCell_ ? " " : " || ", false);
  firstCell_ = false;
  atLineStart_ = true;
}

void TTracWriter::EndTableRow() {
  FlushCode();
  Push(" ||", false);
  FlushLine();
}

void TTracWriter::Verbatim(std::string_view text) {
  FlushLine();
  bool html = false;
  std::size_t start = 0;
  while (!html && start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    html = EndsOrOpensCodeBlock(text.substr(start, end - start));
    start = end + 1;
  }
  if (html) {
    Append({}, "{{{#!html\n<pre class=\"wiki\">" + HtmlText(text) + "</pre>\n}}}");
    return;
  }
  const std::string_view first = TrimTracSpace(text.substr(0, text.find('\n')));
  Append({},
         (first.substr(0, 2) == "#!" ? "{{{#!default\n" : "{{{\n") + std::string(text) + "\n}}}");
}

void TTracWriter::HtmlBlock(std::string_view html) {
  FlushLine();
  Append({}, "{{{#!html\n<div>" + BracesAsReferences(html) + "</div>\n}}}");
}

void TTracWriter::Block(std::string_view lines) {
  FlushLine();
  Append({}, lines);
}

void TTracWriter::FlushLine() {
  FlushCode();
  if (bigBoldOpen_ != 0) {
    Loss(EMarkupLoss::BigBoldSize);
    bigBoldOpen_ = 0;
  }
  const ELineKind kind = lineKind_;
  lineKind_ = ELineKind::Paragraph;
  atLineStart_ = true;
  if (line_.empty()) {
    if (kind != ELineKind::ListItem) return;
  }
  if (!line_.empty() && line_.back().Literal) {
    std::string& last = line_.back().Text;
    while (!last.empty() && IsAsciiSpace(last.back())) last.pop_back();
  }
  if (kind == ELineKind::ListItem && line_.size() == 1)
    line_.push_back({std::string(kNothing), false, {}});
  std::string& text = escaped_;
  text.clear();
  EscapeLine(line_, text);
  line_.clear();
  if (text.empty()) return;
  if (kind == ELineKind::Indented) {
    if (StartsTracBlock(text) || text.find("::") != std::string::npos) {
      Append(kNothing, text);
    } else {
      Append(std::string(indent_, ' '), text);
    }
  } else if (kind == ELineKind::Paragraph && StartsTracBlock(text)) {
    Append(kNothing, text);
  } else {
    Append({}, text);
  }
}

void TTracWriter::Append(std::string_view prefix, std::string_view line) {
  if (blankPending_ && !out_.empty()) out_ += '\n';
  blankPending_ = false;
  out_ += prefix;
  out_ += line;
  out_ += '\n';
}

std::string TTracWriter::Finish() {
  if (font_ != EFont::None) CloseFont();
  FlushLine();
  while (!out_.empty() && out_.back() == '\n') out_.pop_back();
  return std::move(out_);
}

// A bare link stays bare where Trac, reading it with what follows it up to
// the next blank, finds exactly it; otherwise its explicit form is written.
void TTracWriter::DecideLinks(std::vector<TSegment>& segments) {
  std::string& word = word_;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    TSegment& segment = segments[i];
    if (segment.Explicit.empty()) continue;
    word = segment.Text;
    for (std::size_t j = i + 1; j < segments.size(); ++j) {
      const std::string& text = segments[j].Text;
      std::size_t blank = 0;
      while (blank < text.size() && !IsAsciiSpace(text[blank])) ++blank;
      word.append(text, 0, blank);
      if (blank < text.size()) break;
    }
    const std::string* previous = i == 0 ? nullptr : &segments[i - 1].Text;
    const char32_t before =
        previous == nullptr || previous->empty() ? 0 : DecodeBefore(*previous, previous->size());
    if (TTracLine(word).MatchAt(0, before).End != segment.Text.size()) {
      segment.Text = segment.Explicit;
    }
    segment.Explicit.clear();
  }
}

// Pieces that would run together into another Trac token are kept apart: a
// literal "!" before markup would escape it, a literal "[", "{" or "`"
// before markup starting with the same character would open a longer
// token, so these become one-character spans; quotes on both sides of a
// boundary get a macro that renders nothing between them.
void TTracWriter::Glue(std::vector<TSegment>& segments) {
  std::vector<TSegment>& out = glued_;
  out.clear();
  for (TSegment& segment : segments) {
    if (segment.Text.empty()) continue;
    if (!segment.Literal && !out.empty() && out.back().Literal) {
      std::string wrapped;
      std::string& previous = out.back().Text;
      while (!previous.empty()) {
        const char last = previous.back();
        const char next = wrapped.empty() ? segment.Text.front() : '[';
        const bool joins =
            last == '!' || (last == next && (last == '[' || last == '{' || last == '`'));
        if (!joins) break;
        previous.pop_back();
        wrapped = Wrapped(std::string_view(&last, 1)) + wrapped;
      }
      if (previous.empty()) out.pop_back();
      if (!wrapped.empty()) out.push_back({std::move(wrapped), false, {}});
    }
    if (!out.empty() && out.back().Text.back() == '\'' && segment.Text.front() == '\'' &&
        !(out.back().Literal && segment.Literal)) {
      out.push_back({std::string(kNothing), false, {}});
    }
    if (segment.Literal && !out.empty() && out.back().Literal) {
      out.back().Text += segment.Text;
    } else {
      out.push_back(std::move(segment));
    }
  }
}

// Escapes the literal pieces of a line: "!" before every escapable match of
// Trac's rules that lies within literal text; a match that would reach into
// markup is broken at its first character, which becomes a one-character
// span.
void TTracWriter::EscapeLine(std::vector<TSegment>& input, std::string& out) {
  out.clear();
  std::vector<std::size_t>& ends = ends_;
  std::vector<char>& literal = literal_;
  ends.clear();
  literal.clear();
  std::string_view raw;
  if (input.size() == 1 && input[0].Explicit.empty()) {
    // One piece (most lines of plain text): nothing to decide or glue.
    raw = input[0].Text;
    ends.push_back(raw.size());
    literal.push_back(input[0].Literal);
  } else {
    DecideLinks(input);
    Glue(input);
    raw_.clear();
    for (const TSegment& segment : glued_) {
      raw_ += segment.Text;
      ends.push_back(raw_.size());
      literal.push_back(segment.Literal);
    }
    raw = raw_;
  }
  const TTracLine line(raw);
  TBracketGuard guard(raw);
  TRunCheck runs(raw);
  out.reserve(raw.size() + raw.size() / 8 + 16);
  // Where Trac's scan of `out` may start a match anew: after the last piece
  // it reads as a whole (markup, an escaped match, a macro).
  std::size_t plainFrom = 0;
  std::size_t segment = 0;
  // The escaped link whose target's run the scan is in, and the state to
  // write it anew from, should a macro go in within that run.
  struct TEscapedLink {
    std::size_t Pos = 0, OutSize = 0, PlainFrom = 0, Segment = 0, End = 0, RunEnd = 0;
  } link;
  for (std::size_t pos = 0; pos < raw.size();) {
    while (ends[segment] <= pos) ++segment;
    if (!literal[segment]) {
      out.append(raw, pos, ends[segment] - pos);
      pos = ends[segment];
      plainFrom = out.size();
      continue;
    }
    const auto last = static_cast<unsigned char>(out.empty() ? 0 : out.back());
    const char32_t before = last < 0x80 ? last : DecodeBefore(out, out.size());
    const std::size_t plain = line.PlainEnd(pos, before, ends[segment]);
    if (plain > pos) {
      out.append(raw, pos, plain - pos);
      pos = plain;
      continue;
    }
    const TTracMatch match = line.MatchAt(pos, before);
    if (!match.Found()) {
      if (raw[pos] == '[') guard.Plain(pos, out.size());
      if (static_cast<unsigned char>(raw[pos]) < 0x80) {
        out += raw[pos++];
        continue;
      }
      const std::size_t length = DecodeAt(raw, pos).Length;
      out.append(raw, pos, length);
      pos += length;
      continue;
    }
    if (!match.Escapable) {
      out.append(raw, pos, match.End - pos);
      pos = match.End;
    } else if (match.End <= ends[segment] && !runs.MeetsMacro(match) &&
               BangKeepsMatch(line, pos, before, match) &&
               !guard.QuoteRunsPast(raw[pos] == '!' ? pos + 1 : pos, match.End)) {
      if (SchemeEndsAt(out, plainFrom)) {
        guard.BeforeMacro(pos);
        out += kNothing;
      }
      // A link inside the run of the one before lengthens that one too.
      if (match.RunEnd > match.End && (pos < link.End || pos >= link.RunEnd)) {
        link = {pos, out.size(), plainFrom, segment, match.End, match.RunEnd};
      }
      out += '!';
      out.append(raw, pos, match.End - pos);
      pos = match.End;
    } else if (pos >= link.End && pos < link.RunEnd) {
      // The macro below would lengthen the escaped link before it: that
      // link is written anew, broken at its first character.
      runs.NoteMacro(pos);
      pos = link.Pos;
      out.resize(link.OutSize);
      plainFrom = link.PlainFrom;
      segment = link.Segment;
      link = {};
      continue;
    } else {
      // The match's first character as a span, and the rest read anew. A
      // plain "[" just before is written as a span too, or the span's "[["
      // would be a longer bracket.
      guard.BeforeMacro(pos);
      // A plain "!" just before would escape the span, and one before that
      // the span it goes in: each goes in a span of its own.
      std::size_t bangs = 0;
      while (out.size() - bangs > plainFrom && out[out.size() - 1 - bangs] == '!') ++bangs;
      out.resize(out.size() - bangs);
      for (; bangs > 0; --bangs) out += Wrapped("!");
      const std::size_t length = DecodeAt(raw, pos).Length;
      out += Wrapped(std::string_view(raw).substr(pos, length));
      pos += length;
    }
    plainFrom = out.size();
  }
  guard.Apply(out);
}

}  // namespace markup
