#include "convert/markup/cvstrac_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "convert/markup/html_filter.h"
#include "convert/markup/link_targets.h"
#include "convert/markup/unicode_classes.h"

namespace markup {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsAlpha(char c) { return IsUpper(c) || IsLower(c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Characters that may end a word after a link or a font's end.
bool IsWordEndPunctuation(char c) {
  switch (c) {
    case '.':
    case ',':
    case ':':
    case ';':
    case '?':
    case '!':
    case ')':
    case '"':
    case '\'':
      return true;
    default:
      return false;
  }
}

bool IsUrlTrailer(char c) { return IsWordEndPunctuation(c) || c == ']' || c == '}'; }

bool EqualsIgnoringCase(std::string_view text, std::size_t pos, std::string_view lower) {
  if (text.size() - std::min(pos, text.size()) < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    char c = text[pos + i];
    if (IsUpper(c)) c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

bool IsImageUrl(std::string_view url) {
  for (const std::string_view ending : {".gif", ".png", ".jpg", ".jpe", ".jpeg"}) {
    if (url.size() >= ending.size() &&
        EqualsIgnoringCase(url, url.size() - ending.size(), ending)) {
      return true;
    }
  }
  return false;
}

// The bytes NormalizeText may change: CR, NUL, the ASCII separators at
// which Trac ends a line, and all but ASCII (which may be no UTF-8, or a
// line separator).
constexpr std::array<bool, 256> MakeNormalizedAway() {
  std::array<bool, 256> away{};
  for (int b = 0x80; b < 0x100; ++b) away[b] = true;
  away['\r'] = away['\0'] = away[0x1C] = away[0x1D] = away[0x1E] = true;
  return away;
}
constexpr std::array<bool, 256> kNormalizedAway = MakeNormalizedAway();

// The first position at or after `i` of a byte NormalizeText may change, or
// the text's size. Eight bytes at a time while none is a control character
// or beyond ASCII: most of a text is printable ASCII.
std::size_t NextNormalizedAway(std::string_view text, std::size_t i) {
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  constexpr std::uint64_t kBlank = 0x2020202020202020;
  const std::size_t n = text.size();
  for (;;) {
    for (; i + 8 <= n; i += 8) {
      std::uint64_t bytes = 0;
      std::memcpy(&bytes, text.data() + i, 8);
      // A byte below 0x20 sets its high bit in the difference.
      if (((bytes | ((bytes - kBlank) & ~bytes)) & kHigh) != 0) break;
    }
    const std::size_t block = std::min(n, i + 8);
    while (i < block && !kNormalizedAway[static_cast<unsigned char>(text[i])]) ++i;
    if (i < block || i >= n) return i;
  }
}

// The bytes that end a run of text inside a word: a blank, a line end, the
// starts of markup and HTML, and `fontEnd`, the character that may end the
// open font (a line end when none is open).
constexpr std::array<bool, 256> MakeEndsWordRun(char fontEnd) {
  std::array<bool, 256> ends{};
  for (const char c : std::string_view(" \t\n\v\f\r<{")) ends[static_cast<unsigned char>(c)] = true;
  ends[static_cast<unsigned char>(fontEnd)] = true;
  return ends;
}
constexpr std::array<bool, 256> kEndsWordRun = MakeEndsWordRun('\n');
constexpr std::array<bool, 256> kEndsWordRunInItalic = MakeEndsWordRun('_');
constexpr std::array<bool, 256> kEndsWordRunInFixed = MakeEndsWordRun('=');
constexpr std::array<bool, 256> kEndsWordRunInBold = MakeEndsWordRun('*');

// What a byte at the start of a word may begin, for a word in a line: text
// whatever follows, a URL ("http:", "ftp://", "mailto:"), a page name, or
// something else (markup, HTML, a font, a number, a blank).
enum EWordStart : unsigned char { kStartsText, kStartsUrl, kStartsPageName, kStartsOther };

constexpr std::array<EWordStart, 256> MakeWordStarts() {
  std::array<EWordStart, 256> starts{};
  for (auto& start : starts) start = kStartsText;
  for (int c = 0; c <= ' '; ++c) starts[c] = kStartsOther;
  for (const char c : std::string_view("<{_=*#[(\"")) {
    starts[static_cast<unsigned char>(c)] = kStartsOther;
  }
  starts['h'] = starts['f'] = starts['m'] = kStartsUrl;
  for (int c = 'A'; c <= 'Z'; ++c) starts[c] = kStartsPageName;
  return starts;
}
constexpr std::array<EWordStart, 256> kWordStarts = MakeWordStarts();

constexpr std::string_view kBuiltinMarkups[] = {
    "link",       "linebreak",   "image", "leftimage", "rightimage", "report",
    "leftreport", "rightreport", "quote", "wiki",      "clear",      "markups"};

}  // namespace

bool IsNormalized(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    i = NextNormalizedAway(text, i);
    if (i >= text.size()) break;
    if (static_cast<unsigned char>(text[i]) < 0x80) return false;
    const TCodePoint cp = DecodeAt(text, i);
    if ((cp.Value == 0xFFFD && cp.Length == 1) || IsTracLineBreak(cp.Value)) return false;
    i += cp.Length;
  }
  return true;
}

std::string NormalizeText(std::string_view text, std::vector<TMarkupLoss>& losses) {
  std::string out;
  out.reserve(text.size());
  // Every line end of the text is one LF of `out`: a loss's line is counted
  // there when there is one.
  std::size_t line = 1;
  std::size_t counted = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Runs of ASCII other than CR and NUL are copied as they are.
    const std::size_t run = NextNormalizedAway(text, i);
    if (run > i) {
      out.append(text, i, run - i);
      i = run;
      continue;
    }
    const char c = text[i];
    if (c == '\r') {
      out += '\n';
      i += text.compare(i, 2, "\r\n") == 0 ? 2 : 1;
      continue;
    }
    if (c == '\0') {
      ++i;
      continue;
    }
    const TCodePoint cp = DecodeAt(text, i);
    if (IsTracLineBreak(cp.Value)) {
      line += static_cast<std::size_t>(
          std::count(out.begin() + static_cast<std::ptrdiff_t>(counted), out.end(), '\n'));
      counted = out.size();
      out += ' ';
      losses.push_back({EMarkupLoss::LineSeparator, line});
    } else if (cp.Value == 0xFFFD && cp.Length == 1) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text, i, cp.Length);
    }
    i += cp.Length;
  }
  return out;
}

TCvsTracReader::TCvsTracReader(std::string_view text, const TMarkupContext& context,
                               TTracWriter& writer, bool inCell, std::size_t firstLine)
    : text_(text), context_(context), writer_(writer), inCell_(inCell), firstLine_(firstLine) {}

void TCvsTracReader::Read() {
  const std::size_t n = text_.size();
  while (pos_ < n) {
    if (!lineStart_ && !paraStart_ && !wordStart_) {
      // Inside a word nothing but markup, HTML, a line end, a blank or the
      // end of the open font can follow: the characters up to one of those
      // are text.
      const std::array<bool, 256>& ends = inPre_ || fontStars_ == 0 ? kEndsWordRun
                                          : font_ == EFont::Italic  ? kEndsWordRunInItalic
                                          : font_ == EFont::Fixed   ? kEndsWordRunInFixed
                                          : font_ == EFont::None    ? kEndsWordRun
                                                                    : kEndsWordRunInBold;
      std::size_t end = pos_;
      for (;;) {
        while (end < n && !ends[static_cast<unsigned char>(text_[end])]) ++end;
        // A blank before a word that starts nothing is text, and so is
        // the word: the run of text goes on.
        if (end + 1 < n && (text_[end] == ' ' || text_[end] == '\t') && StartsPlainWord(end + 1)) {
          ++end;
          continue;
        }
        break;
      }
      if (end > pos_) {
        if (literalStart_ == kNone) literalStart_ = pos_;
        pos_ = end;
        continue;
      }
    }
    const char c = text_[pos_];
    if (lineStart_) writer_.SetSourceLine(LineOf(pos_));

    std::size_t close = 0;
    if (c == '<' && HtmlAt(pos_, close)) {
      FlushLiteral();
      HandleHtml(close);
      continue;
    }
    TMarkup markup;
    if (c == '{' && MarkupAt(pos_, markup) && IsKnownMarkup(markup.Type)) {
      FlushLiteral();
      if (inPre_) {
        HandleVerbatimMarkup(markup);
      } else {
        HandleMarkup(markup);
      }
      pos_ = markup.End;
      wordStart_ = lineStart_ = paraStart_ = false;
      continue;
    }
    if (paraStart_) {
      if (IsSpace(c)) {
        const std::size_t blank = BlankLines(pos_);
        if (blank > 0) {
          pos_ += blank;
          continue;
        }
      }
      if (c == '\t' ||
          (c == ' ' && pos_ + 1 < n && (text_[pos_ + 1] == ' ' || text_[pos_ + 1] == '\t'))) {
        StartVerbatim();
      }
      paraStart_ = false;
      lineStart_ = wordStart_ = true;
    }
    if (lineStart_ && IsSpace(c)) {
      const std::size_t blank = BlankLines(pos_);
      if (blank > 0) {
        FlushLiteral();
        pos_ += blank;
        ParagraphBreak();
        continue;
      }
    }
    if (lineStart_ && !inPre_) {
      int depth = 0;
      EList type = EList::Bullet;
      std::size_t content = 0;
      std::vector<std::string_view> cells;
      std::size_t end = 0;
      if (ListItemAt(pos_, depth, type, content)) {
        FlushLiteral();
        pos_ = content;
        HandleListItem(depth, type);
        lineStart_ = false;
        wordStart_ = true;
        continue;
      }
      if ((end = RuleEnd(pos_)) != 0) {
        FlushLiteral();
        pos_ = end;
        if (inCell_) {
          Loss(EMarkupLoss::TableCellBlock, pos_);
        } else {
          CloseFont();
          lists_.clear();
          writer_.Rule();
          paraStart_ = true;
        }
        lineStart_ = wordStart_ = true;
        continue;
      }
      if (c == '|' && !inCell_ && TableRowAt(pos_, cells, end)) {
        FlushLiteral();
        HandleTableRow(cells);
        pos_ = end;
        lineStart_ = wordStart_ = true;
        continue;
      }
    }
    if (wordStart_ && !inPre_ && WordStartConstruct()) continue;
    if (font_ != EFont::None && !inPre_) {
      const std::size_t length = FontEndLength(pos_);
      if (length > 0) {
        FlushLiteral();
        CloseFont();
        pos_ += length;
        wordStart_ = lineStart_ = false;
        continue;
      }
    }
    if (c == '\n') {
      FlushLiteral();
      if (inPre_) {
        pre_ += '\n';
      } else {
        writer_.EndLine();
      }
      ++pos_;
      lineStart_ = wordStart_ = true;
      continue;
    }
    if (literalStart_ == kNone) literalStart_ = pos_;
    wordStart_ = wordStart_ ? IsSpace(c) || c == '(' || c == '"' : IsSpace(c);
    lineStart_ = false;
    ++pos_;
  }
  FlushLiteral();
  if (inPre_) EndVerbatim();
  CloseFont();
}

// Whether the word at `pos`, after a blank inside a line, is text as it
// stands: it starts no construct, and leaves the reader inside a word.
bool TCvsTracReader::StartsPlainWord(std::size_t pos) const {
  switch (kWordStarts[static_cast<unsigned char>(text_[pos])]) {
    case kStartsText:
      return true;
    case kStartsUrl:
      return UrlLength(pos) == 0;
    case kStartsPageName:
      return WikiNameLength(pos) == 0;
    case kStartsOther:
      return false;
  }
  return false;
}

bool TCvsTracReader::WordStartConstruct() {
  const char c = text_[pos_];
  std::size_t length = 0;
  if (IsUpper(c) && (length = WikiNameLength(pos_)) > 0) {
    FlushLiteral();
    const std::string_view name = text_.substr(pos_, length);
    writer_.Link(name, ExplicitLink(WikiTarget(name), name));
    pos_ += length;
    wordStart_ = lineStart_ = false;
    return true;
  }
  if ((c == '_' || c == '=') && font_ == EFont::None && FontTerminatorAfter(pos_ + 1, c, 1)) {
    FlushLiteral();
    OpenFont(c == '_' ? EFont::Italic : EFont::Fixed, 1);
    ++pos_;
    lineStart_ = false;
    return true;
  }
  if (c == '*' && font_ == EFont::None) {
    int stars = 1;
    while (pos_ + stars < text_.size() && text_[pos_ + stars] == '*' && stars < 4) ++stars;
    if (stars <= 3 && FontTerminatorAfter(pos_ + stars, '*', stars)) {
      FlushLiteral();
      OpenFont(stars == 1 ? EFont::Bold : stars == 2 ? EFont::BigBold : EFont::BiggerBold, stars);
      pos_ += stars;
      lineStart_ = false;
      return true;
    }
  }
  if ((length = UrlLength(pos_)) > 0) {
    FlushLiteral();
    const std::string_view url = text_.substr(pos_, length);
    if (IsImageUrl(url)) {
      writer_.Markup("[[Image(" + UrlTarget(url, true) + ", link=)]]");
    } else {
      writer_.Link(url, ExplicitLink(UrlTarget(url), url));
    }
    pos_ += length;
    wordStart_ = lineStart_ = false;
    return true;
  }
  if (c == '#' && (length = NumberLength(pos_ + 1, context_.LargestTicket)) > 0 &&
      EndsWord(pos_ + 1 + length)) {
    FlushLiteral();
    const std::string number(text_.substr(pos_ + 1, length));
    writer_.Link("#" + number, "[ticket:" + number + " #" + number + "]");
    pos_ += 1 + length;
    wordStart_ = lineStart_ = false;
    return true;
  }
  if (c == '[' && (length = NumberLength(pos_ + 1, context_.LargestCheckin)) > 0 &&
      pos_ + 1 + length < text_.size() && text_[pos_ + 1 + length] == ']' &&
      EndsWord(pos_ + 2 + length)) {
    FlushLiteral();
    writer_.Markup(text_.substr(pos_, length + 2));
    pos_ += length + 2;
    wordStart_ = lineStart_ = false;
    return true;
  }
  return false;
}

void TCvsTracReader::HandleMarkup(const TMarkup& markup) {
  const std::string_view type = markup.Type;
  if (type == "linebreak") {
    writer_.Markup("[[BR]]");
  } else if (type == "clear") {
    writer_.Block("{{{#!div style=\"clear: both\"\n}}}");
  } else if (type == "quote") {
    writer_.Literal(markup.Content);
  } else if (type == "wiki" || type == "link") {
    std::string target;
    if (type == "wiki") {
      target = WikiTarget(markup.Key);
    } else if (markup.Key.substr(0, 5) == "http:" || markup.Key.substr(0, 6) == "https:" ||
               markup.Key.substr(0, 4) == "ftp:" || markup.Key.substr(0, 7) == "mailto:") {
      target = UrlTarget(markup.Key);
    } else {
      target = RelativeTarget(markup.Key, context_);
    }
    const std::string link = ExplicitLink(target, markup.Args);
    if (link.empty()) {
      Loss(EMarkupLoss::UnmappedLink, pos_);
      writer_.Literal(markup.Args);
    } else {
      // Its label is not fixed-width in Trac, as a page name's is not.
      if (font_ == EFont::Fixed) Loss(EMarkupLoss::LinkInFixedFont, pos_);
      writer_.Markup(link);
    }
  } else if (type == "image" || type == "leftimage" || type == "rightimage") {
    std::string source(markup.Key);
    for (const std::string& name : context_.Attachments) {
      if (name.compare(0, markup.Key.size(), markup.Key) == 0) {
        source = name;
        break;
      }
    }
    std::string alt;
    for (const char ch : markup.Args) {
      if (ch != ',' && ch != ']') alt += ch;
    }
    while (!alt.empty() && (alt.back() == '\\' || IsSpace(alt.back()))) alt.pop_back();
    if (alt.size() != markup.Args.size()) Loss(EMarkupLoss::ImageCaptionComma, pos_);
    std::string macro = "[[Image(" + UrlTarget(source, true) + ", alt=" + alt + ", link=";
    if (type != "image") macro += type == "leftimage" ? ", align=left" : ", align=right";
    writer_.Markup(macro + ")]]");
  } else if (type == "report" || type == "leftreport" || type == "rightreport") {
    Loss(EMarkupLoss::ReportAsLink, pos_);
    bool number = !markup.Key.empty() && markup.Key.size() < 10;
    for (const char ch : markup.Key) number = number && IsDigit(ch);
    const std::string target = "report:" + std::string(markup.Key);
    const std::string link = markup.Args.data() == markup.Key.data()
                                 ? "[" + target + "]"
                                 : ExplicitLink(target, markup.Args);
    if (number && !link.empty()) {
      writer_.Markup(link);
    } else {
      writer_.Literal(text_.substr(pos_, markup.End - pos_));
    }
  } else if (type == "markups") {
    if (!context_.CustomMarkups.empty()) Loss(EMarkupLoss::CustomMarkup, pos_);
  } else {
    Loss(EMarkupLoss::CustomMarkup, pos_);
    writer_.Literal(text_.substr(pos_, markup.End - pos_));
  }
}

// Inside a verbatim paragraph CVSTrac still expands markup: {quote:} and
// {linebreak} keep their exact effect on the text; links and images can
// only keep their text.
void TCvsTracReader::HandleVerbatimMarkup(const TMarkup& markup) {
  const std::string_view type = markup.Type;
  if (type == "quote") {
    pre_ += markup.Content;
  } else if (type == "linebreak") {
    pre_ += "\n\n";
  } else if (type == "clear") {
    pre_ += '\n';
  } else if (type == "markups") {
    if (!context_.CustomMarkups.empty()) Loss(EMarkupLoss::CustomMarkup, pos_);
  } else if (type == "wiki" || type == "link") {
    Loss(EMarkupLoss::MarkupInVerbatim, pos_);
    pre_ += markup.Args;
  } else if (std::find(std::begin(kBuiltinMarkups), std::end(kBuiltinMarkups), type) !=
             std::end(kBuiltinMarkups)) {
    Loss(EMarkupLoss::MarkupInVerbatim, pos_);
  } else {
    Loss(EMarkupLoss::CustomMarkup, pos_);
    pre_ += text_.substr(pos_, markup.End - pos_);
  }
}

void TCvsTracReader::HandleHtml(std::size_t close) {
  const std::string_view html = text_.substr(pos_ + 6, close - pos_ - 6);
  if (inCell_) {
    Loss(EMarkupLoss::TableCellBlock, pos_);
    writer_.Literal(text_.substr(pos_, close + 7 - pos_));
  } else if (inPre_) {
    Loss(EMarkupLoss::HtmlSplitsBlock, pos_);
    EndVerbatim();
    writer_.HtmlBlock(RestrictedHtml(html));
    inPre_ = true;
  } else {
    writer_.HtmlBlock(RestrictedHtml(html));
  }
  pos_ = close + 7;
  wordStart_ = lineStart_ = paraStart_ = false;
}

void TCvsTracReader::HandleListItem(int depth, EList type) {
  if (inCell_) {
    Loss(EMarkupLoss::TableCellBlock, pos_);
    return;
  }
  const std::size_t size = static_cast<std::size_t>(depth);
  if (lists_.size() + 1 < size) Loss(EMarkupLoss::SkippedListLevel, pos_);
  while (lists_.size() > size) lists_.pop_back();
  if (lists_.size() == size && lists_.back().Type != type) lists_.pop_back();
  while (lists_.size() < size) lists_.push_back({type, 0});
  const int number = ++lists_.back().Count;
  if (type == EList::Indent) {
    Loss(EMarkupLoss::BulletlessList, pos_);
    writer_.IndentedItem(depth);
  } else {
    writer_.ListItem(depth, type == EList::Number, number);
  }
}

void TCvsTracReader::HandleTableRow(const std::vector<std::string_view>& cells) {
  CloseFont();
  writer_.BeginTableRow();
  for (std::string_view cell : cells) {
    while (!cell.empty() && IsSpace(cell.back())) cell.remove_suffix(1);
    writer_.TableCell();
    TCvsTracReader reader(cell, context_, writer_, true,
                          LineOf(static_cast<std::size_t>(cell.data() - text_.data())));
    reader.Read();
  }
  writer_.EndTableRow();
}

// A blank line ends the paragraph: fonts, tables and verbatim text end with
// it; lists go on only as deep as the next paragraph's first item.
void TCvsTracReader::ParagraphBreak() {
  CloseFont();
  paraStart_ = lineStart_ = wordStart_ = true;
  if (inPre_) {
    EndVerbatim();
    writer_.EndParagraph(false);
    return;
  }
  int depth = 0;
  EList type = EList::Bullet;
  std::size_t content = 0;
  if (!inCell_ && ListItemAt(pos_, depth, type, content)) {
    while (lists_.size() > static_cast<std::size_t>(depth)) lists_.pop_back();
  } else {
    lists_.clear();
  }
  writer_.EndParagraph(!lists_.empty());
}

void TCvsTracReader::StartVerbatim() {
  CloseFont();
  lists_.clear();
  if (inCell_) {
    Loss(EMarkupLoss::TableCellBlock, pos_);
    OpenFont(EFont::Fixed, 0);
    return;
  }
  inPre_ = true;
  pre_.clear();
}

void TCvsTracReader::EndVerbatim() {
  while (!pre_.empty() && pre_.back() == '\n') pre_.pop_back();
  if (!pre_.empty()) writer_.Verbatim(pre_);
  pre_.clear();
  inPre_ = false;
}

void TCvsTracReader::OpenFont(EFont font, int stars) {
  font_ = font;
  fontStars_ = stars;
  writer_.OpenFont(font);
}

void TCvsTracReader::CloseFont() {
  if (font_ == EFont::None) return;
  font_ = EFont::None;
  writer_.CloseFont();
}

void TCvsTracReader::FlushLiteral() {
  if (literalStart_ == kNone) return;
  const std::string_view literal = text_.substr(literalStart_, pos_ - literalStart_);
  literalStart_ = kNone;
  if (inPre_) {
    pre_ += literal;
  } else {
    writer_.Literal(literal);
  }
}

void TCvsTracReader::Loss(EMarkupLoss kind, std::size_t pos) {
  writer_.SetSourceLine(LineOf(pos));
  writer_.Loss(kind);
}

// Lines are counted from the last position asked for: the reader asks in
// the order of the text, so the text is counted once.
std::size_t TCvsTracReader::LineOf(std::size_t pos) const {
  pos = std::min(pos, text_.size());
  if (pos < countedTo_) {
    countedTo_ = 0;
    linesBefore_ = 0;
  }
  linesBefore_ +=
      static_cast<std::size_t>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(countedTo_),
                                          text_.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
  countedTo_ = pos;
  return firstLine_ + linesBefore_;
}

// Whether a word ends at `pos`: at the text's end, a blank, or punctuation
// that only more punctuation separates from one of those. Every position of
// a run of punctuation has the same answer, kept for the last run.
bool TCvsTracReader::EndsWord(std::size_t pos) const {
  if (pos >= punctuationRun_.From && pos < punctuationRun_.End) return punctuationEndsWord_;
  std::size_t end = pos;
  while (end < text_.size() && IsWordEndPunctuation(text_[end])) ++end;
  const bool ends = end >= text_.size() || IsSpace(text_[end]);
  if (end > pos) {
    punctuationRun_ = {pos, end};
    punctuationEndsWord_ = ends;
  }
  return ends;
}

bool TCvsTracReader::IsSpaceAt(std::size_t pos) const {
  return pos < text_.size() && IsSpace(text_[pos]);
}

// The length of the blank lines (only blanks up to the line end) starting
// at `pos`, the last one's line end included; 0 when there is none.
std::size_t TCvsTracReader::BlankLines(std::size_t pos) const {
  std::size_t end = pos;
  for (std::size_t i = pos;; ++i) {
    if (i >= text_.size()) return i - pos;
    if (text_[i] == '\n') {
      end = i + 1;
      continue;
    }
    if (!IsSpace(text_[i])) return end - pos;
  }
}

// "*", digits or "_", then one to ten ":" (the depth), blanks, and text.
bool TCvsTracReader::ListItemAt(std::size_t pos, int& depth, EList& type,
                                std::size_t& content) const {
  std::size_t i = pos;
  if (i >= text_.size()) return false;
  if (text_[i] == '*') {
    type = EList::Bullet;
    ++i;
  } else if (text_[i] == '_') {
    type = EList::Indent;
    ++i;
  } else if (IsDigit(text_[i])) {
    type = EList::Number;
    while (i < text_.size() && IsDigit(text_[i])) ++i;
  } else {
    return false;
  }
  depth = 0;
  while (i < text_.size() && text_[i] == ':') ++i, ++depth;
  if (depth == 0 || depth > 10) return false;
  const std::size_t colons = i;
  while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t')) ++i;
  if (i == colons || i >= text_.size() || IsSpace(text_[i])) return false;
  content = i;
  return true;
}

// Four or more "-" or "=" alone on a line: the end of the line, after its
// line end; 0 when the line is no rule.
std::size_t TCvsTracReader::RuleEnd(std::size_t pos) const {
  if (pos >= text_.size() || (text_[pos] != '-' && text_[pos] != '=')) return 0;
  std::size_t i = pos;
  while (i < text_.size() && text_[i] == text_[pos]) ++i;
  if (i - pos < 4) return 0;
  while (i < text_.size() && text_[i] != '\n') {
    if (!IsSpace(text_[i])) return 0;
    ++i;
  }
  return i < text_.size() ? i + 1 : i;
}

// "|cell|cell|": cells end at a "|" outside markup, none is empty, and only
// blanks follow the last "|" on the line.
bool TCvsTracReader::TableRowAt(std::size_t pos, std::vector<std::string_view>& cells,
                                std::size_t& end) const {
  cells.clear();
  std::size_t start = pos + 1;
  for (std::size_t i = start;; ++i) {
    if (i >= text_.size() || text_[i] == '\n') {
      for (std::size_t k = start; k < i; ++k) {
        if (!IsSpace(text_[k])) return false;
      }
      end = i < text_.size() ? i + 1 : i;
      return !cells.empty();
    }
    if (text_[i] == '{') {
      TMarkup markup;
      if (MarkupAt(i, markup)) i = markup.End - 1;
    } else if (text_[i] == '|') {
      if (i == start) return false;
      cells.push_back(text_.substr(start, i - start));
      start = i + 1;
    }
  }
}

// {type}, {type: key} or {type: key args}, closed on the same line.
bool TCvsTracReader::MarkupAt(std::size_t pos, TMarkup& markup) const {
  const std::size_t close = BraceClose(pos);
  if (close == kNone) return false;
  std::size_t i = pos + 1;
  while (i < close && IsAlpha(text_[i])) ++i;
  if (i == pos + 1) return false;
  markup.Type = text_.substr(pos + 1, i - pos - 1);
  markup.End = close + 1;
  if (i == close) {
    markup.Key = markup.Args = markup.Content = text_.substr(close, 0);
    return true;
  }
  if (text_[i] != ':') return false;
  ++i;
  while (i < close && (text_[i] == ' ' || text_[i] == '\t')) ++i;
  const std::size_t key = i;
  while (i < close && !IsSpace(text_[i])) ++i;
  if (i == key) return false;
  markup.Key = text_.substr(key, i - key);
  while (i < close && (text_[i] == ' ' || text_[i] == '\t')) ++i;
  markup.Args = i == close ? markup.Key : text_.substr(i, close - i);
  markup.Content = text_.substr(key, close - key);
  return true;
}

bool TCvsTracReader::IsKnownMarkup(std::string_view type) const {
  return std::find(std::begin(kBuiltinMarkups), std::end(kBuiltinMarkups), type) !=
             std::end(kBuiltinMarkups) ||
         std::find(context_.CustomMarkups.begin(), context_.CustomMarkups.end(), type) !=
             context_.CustomMarkups.end();
}

bool TCvsTracReader::HtmlAt(std::size_t pos, std::size_t& close) const {
  if (!EqualsIgnoringCase(text_, pos, "<html>")) return false;
  // The first "</html>" after the tag; the last search is kept, as later
  // tags mostly find the same one or search on from where it ended.
  const std::size_t from = pos + 6;
  if (from < htmlSearch_.From || (htmlSearch_.Found != kNone && htmlSearch_.Found < from)) {
    htmlSearch_.From = from;
    htmlSearch_.Found = kNone;
    for (std::size_t i = text_.find('<', from); i != kNone; i = text_.find('<', i + 1)) {
      if (EqualsIgnoringCase(text_, i, "</html>")) {
        htmlSearch_.Found = i;
        break;
      }
    }
  }
  close = htmlSearch_.Found;
  return close != kNone;
}

// The "}" that closes the "{" at `pos` on its line, braces pairing as they
// nest; kNone when there is none. The braces of the line asked for last
// are kept.
std::size_t TCvsTracReader::BraceClose(std::size_t pos) const {
  if (pos >= text_.size() || text_[pos] != '{') return kNone;
  if (pos < bracesLine_.From || pos >= bracesLine_.End) {
    std::size_t from = pos;
    while (from > 0 && text_[from - 1] != '\n') --from;
    std::size_t end = text_.find('\n', pos);
    if (end == kNone) end = text_.size();
    bracesLine_ = {from, end};
    braces_.clear();
    std::vector<std::size_t>& open = openBraces_;
    open.clear();
    for (std::size_t i = from; i < end; ++i) {
      if (text_[i] == '{') {
        open.push_back(braces_.size());
        braces_.push_back({i, kNone});
      } else if (text_[i] == '}' && !open.empty()) {
        braces_[open.back()].Close = i;
        open.pop_back();
      }
    }
  }
  const auto brace = std::lower_bound(braces_.begin(), braces_.end(), pos,
                                      [](const TBrace& b, std::size_t at) { return b.Open < at; });
  return brace == braces_.end() || brace->Open != pos ? kNone : brace->Close;
}

// A page name: a capital, then letters in which every capital is followed
// by a small letter, two capitals at least, and nothing but punctuation up
// to the next blank.
std::size_t TCvsTracReader::WikiNameLength(std::size_t pos) const {
  std::size_t i = pos;
  int capitals = 0;
  while (i < text_.size() && IsAlpha(text_[i])) {
    if (IsUpper(text_[i])) {
      if (i + 1 >= text_.size() || !IsLower(text_[i + 1])) return 0;
      ++capitals;
    }
    ++i;
  }
  return capitals >= 2 && EndsWord(i) ? i - pos : 0;
}

// http:, https:, ftp:// and mailto: up to the next blank, less trailing
// punctuation.
std::size_t TCvsTracReader::UrlLength(std::size_t pos) const {
  const char first = text_[pos];
  if (first != 'h' && first != 'f' && first != 'm') return 0;
  // Most words are told apart by their second letter.
  if (pos + 1 >= text_.size() || text_[pos + 1] != (first == 'm' ? 'a' : 't')) return 0;
  std::size_t shortest = 0;
  if (text_.compare(pos, 5, "http:") == 0) {
    shortest = 7;
  } else if (text_.compare(pos, 6, "https:") == 0) {
    shortest = 8;
  } else if (text_.compare(pos, 6, "ftp://") == 0) {
    shortest = 7;
  } else if (text_.compare(pos, 7, "mailto:") == 0) {
    shortest = 10;
  } else {
    return 0;
  }
  std::size_t end = pos;
  while (end < text_.size() && !IsSpace(text_[end])) ++end;
  while (end > pos && IsUrlTrailer(text_[end - 1])) --end;
  return end - pos >= shortest ? end - pos : 0;
}

// Digits at `pos` naming a number from 1 to `largest`: their count, else 0.
std::size_t TCvsTracReader::NumberLength(std::size_t pos, std::int64_t largest) const {
  std::size_t i = pos;
  std::int64_t value = 0;
  while (i < text_.size() && IsDigit(text_[i])) {
    if (value <= largest) value = value * 10 + (text_[i] - '0');
    ++i;
  }
  return i > pos && value > 0 && value <= largest ? i - pos : 0;
}

// Whether a font opened just before `pos` ends before the next blank line:
// the character at `pos` is no blank and no `c`, and later a run of
// `count` times `c`, not after a blank, is followed by the end of a word.
bool TCvsTracReader::FontTerminatorAfter(std::size_t pos, char c, int count) {
  if (pos >= text_.size() || IsSpace(text_[pos]) || text_[pos] == c) return false;
  TSearch& search = searches_[c == '_' ? 0 : c == '=' ? 1 : 1 + count];
  const std::size_t from = pos + 1;
  if (search.From != kNone && search.From <= from) {
    if (search.Found == kNone ? from < search.Limit : search.Found >= from) {
      return search.Found != kNone;
    }
  }
  search.From = from;
  search.Found = kNone;
  const std::size_t run = static_cast<std::size_t>(count);
  for (std::size_t q = from; q < text_.size(); ++q) {
    if (text_[q] == '\n' && BlankLines(q + 1) > 0) {
      search.Limit = q;
      return false;
    }
    if (text_[q] != c || IsSpace(text_[q - 1])) continue;
    if (q + run > text_.size() || text_.compare(q, run, std::string(run, c)) != 0) continue;
    if (EndsWord(q + run)) {
      search.Found = q;
      return true;
    }
  }
  search.Limit = text_.size();
  return false;
}

// The length of the run that ends the open font at `pos`, or 0.
std::size_t TCvsTracReader::FontEndLength(std::size_t pos) const {
  if (fontStars_ == 0 || pos == 0 || IsSpace(text_[pos - 1])) return 0;
  const char c = font_ == EFont::Italic ? '_' : font_ == EFont::Fixed ? '=' : '*';
  const std::size_t run = static_cast<std::size_t>(fontStars_);
  if (text_[pos] != c || (c == '*' && text_[pos - 1] == '*')) return 0;
  if (pos + run > text_.size() || text_.compare(pos, run, std::string(run, c)) != 0) return 0;
  return EndsWord(pos + run) ? run : 0;
}

}  // namespace markup
