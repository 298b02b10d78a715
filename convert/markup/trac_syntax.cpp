#include "convert/markup/trac_syntax.h"

#include <algorithm>
#include <array>

#include "convert/markup/unicode_classes.h"

namespace markup {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool IsAsciiLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char32_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
bool IsHexDigit(char32_t c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsSchemeChar(char32_t c) {
  return IsAsciiAlnum(c) || c == '-' || c == '+' || c == '.' || c == '_';
}
bool IsShorthandPrefixChar(char32_t c) {
  return IsAsciiLetter(c) || c == '.' || c == '+' || c == '-';
}
bool IsEmailLocalChar(char32_t c) {
  return IsAsciiAlnum(c) || c == '.' || c == '\'' || c == '+' || c == '_' || c == '-';
}
bool IsTargetLastChar(char32_t c) { return (IsTracWord(c) && c != '_') || c == '/' || c == '='; }
bool IsXmlNameChar(char32_t c) { return IsTracWord(c) || c == ':' || c == '.' || c == '-'; }

// For every byte position, the first position at or after it where `at`
// holds; kNone when there is none.
template <typename TTest>
std::vector<std::size_t> NextWhere(std::string_view line, TTest at) {
  std::vector<std::size_t> next(line.size() + 1, kNone);
  for (std::size_t i = line.size(); i-- > 0;) next[i] = at(i) ? i : next[i + 1];
  return next;
}

}  // namespace

TTracLine::TTracLine(std::string_view line, bool lineStart) : line_(line), lineStart_(lineStart) {}

const std::vector<std::size_t>& TTracLine::NextCloseBracket() const {
  if (nextCloseBracket_.empty()) {
    nextCloseBracket_ = NextWhere(line_, [&](std::size_t i) { return line_[i] == ']'; });
  }
  return nextCloseBracket_;
}

const std::vector<std::size_t>& TTracLine::NextCodeEnd() const {
  if (nextCodeEnd_.empty()) {
    nextCodeEnd_ = NextWhere(line_, [&](std::size_t i) { return line_.compare(i, 3, "}}}") == 0; });
  }
  return nextCodeEnd_;
}

const std::vector<std::size_t>& TTracLine::NextBacktick() const {
  if (nextBacktick_.empty()) {
    nextBacktick_ = NextWhere(line_, [&](std::size_t i) { return line_[i] == '`'; });
  }
  return nextBacktick_;
}

const std::vector<std::size_t>& TTracLine::NextGreater() const {
  if (nextGreater_.empty()) {
    nextGreater_ = NextWhere(line_, [&](std::size_t i) { return line_[i] == '>'; });
  }
  return nextGreater_;
}

const std::vector<std::size_t>& TTracLine::NextApostrophe() const {
  if (nextApostrophe_.empty()) {
    nextApostrophe_ = NextWhere(line_, [&](std::size_t i) { return line_[i] == '\''; });
  }
  return nextApostrophe_;
}

const std::vector<std::size_t>& TTracLine::NextQuote() const {
  if (nextQuote_.empty()) {
    nextQuote_ = NextWhere(line_, [&](std::size_t i) { return line_[i] == '"'; });
  }
  return nextQuote_;
}

const std::vector<std::size_t>& TTracLine::MacroEnd() const {
  if (!macroEnd_.empty()) return macroEnd_;
  const std::size_t n = line_.size();
  macroEnd_.assign(n + 2, 0);
  macroEnd_[n] = n;
  macroEnd_[n + 1] = n + 1;
  for (std::size_t i = n; i-- > 0;) {
    if (line_[i] != ']') {
      macroEnd_[i] = macroEnd_[i + 1];
    } else if (i + 1 < n && line_[i + 1] != ']') {
      macroEnd_[i] = macroEnd_[i + 2];
    } else {
      macroEnd_[i] = i;
    }
  }
  return macroEnd_;
}

const std::vector<std::size_t>& TTracLine::DotSlashEnd() const {
  if (!dotSlashEnd_.empty()) return dotSlashEnd_;
  const std::size_t n = line_.size();
  dotSlashEnd_.assign(n + 1, 0);
  dotSlashEnd_[n] = n;
  for (std::size_t i = n; i-- > 0;) {
    if (line_[i] == '/') {
      dotSlashEnd_[i] = dotSlashEnd_[i + 1];
    } else if (line_.compare(i, 2, "./") == 0) {
      dotSlashEnd_[i] = dotSlashEnd_[i + 2];
    } else if (line_.compare(i, 3, "../") == 0) {
      dotSlashEnd_[i] = dotSlashEnd_[i + 3];
    } else {
      dotSlashEnd_[i] = i;
    }
  }
  return dotSlashEnd_;
}

// The middle of a scheme:target runs over anything but blanks, "<", ">"
// and a "|" that is followed by another "|" or a blank or the line's end.
// Every position of a run ends where the run does, so one scan serves all
// the links that start in it.
void TTracLine::ScanTargetRun(std::size_t middle) const {
  if (middle >= targetRun_.From && middle < targetRun_.End) return;
  const std::size_t n = line_.size();
  std::size_t last = kNone;
  std::size_t j = middle;
  while (j < n) {
    const char32_t c = At(j);
    if (IsTracSpace(c) || c == '<' || c == '>') break;
    const std::size_t next = Next(j);
    if (c == '|' && (next >= n || line_[next] == '|' || IsTracSpace(At(next)))) break;
    if (IsTargetLastChar(c)) last = j;
    j = next;
  }
  targetRun_ = {middle, j};
  targetRunLast_ = last;
}

char32_t TTracLine::At(std::size_t pos) const {
  if (pos >= line_.size()) return 0;
  const auto byte = static_cast<unsigned char>(line_[pos]);
  return byte < 0x80 ? byte : DecodeAt(line_, pos).Value;
}

std::size_t TTracLine::Next(std::size_t pos) const {
  if (pos >= line_.size() || static_cast<unsigned char>(line_[pos]) < 0x80) return pos + 1;
  return pos + DecodeAt(line_, pos).Length;
}

namespace {

// How the scan for plain text treats a byte: as one at which no rule can
// start, a blank, a letter or digit at which only a rule found by the run
// of e-mail name characters can start, or one that needs a closer look.
enum EPlainClass : unsigned char { kPlainNever, kPlainBlank, kPlainWord, kPlainCheck };

constexpr std::array<EPlainClass, 256> MakePlainClasses() {
  std::array<EPlainClass, 256> classes{};
  for (auto& c : classes) c = kPlainCheck;
  for (const char c : std::string_view("()\";?:@$%"))
    classes[static_cast<unsigned char>(c)] = kPlainNever;
  classes[' '] = classes['\t'] = kPlainBlank;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = kPlainWord;
  for (int c = '0'; c <= '9'; ++c) classes[c] = kPlainWord;
  classes['r'] = kPlainCheck;
  classes['+'] = classes['-'] = kPlainWord;
  return classes;
}
constexpr std::array<EPlainClass, 256> kPlainClasses = MakePlainClasses();

}  // namespace

// Whether a page name may start at the capital at `pos`: small letters
// must follow it, and then another capital (after a "/" perhaps). Other
// than ASCII, anything may.
bool TTracLine::PageNameMayStart(std::size_t pos) const {
  std::size_t i = pos + 1;
  while (i < line_.size() && line_[i] >= 'a' && line_[i] <= 'z') ++i;
  if (i >= line_.size()) return false;
  auto next = static_cast<unsigned char>(line_[i]);
  if (next >= 0x80) return true;
  if (i == pos + 1) return false;
  if (next == '/') {
    if (i + 1 >= line_.size()) return false;
    next = static_cast<unsigned char>(line_[i + 1]);
  }
  return next >= 0x80 || (next >= 'A' && next <= 'Z');
}

// Whether `pos`, at a character of an e-mail name, lies in a run of them
// that ends in "@" or ":". Positions are mostly asked about in the order of
// the line, so the runs are walked once.
inline bool TTracLine::WordRunMayMatch(std::size_t pos) const {
  if (!addressRunsFound_) {
    addressRunsFound_ = true;
    std::size_t colon = line_.find(':');
    std::size_t at = line_.find('@');
    while (colon != kNone || at != kNone) {
      const std::size_t end = std::min(colon, at);
      std::size_t from = end;
      while (from > 0 && IsEmailLocalChar(static_cast<unsigned char>(line_[from - 1]))) --from;
      if (from < end) addressRuns_.push_back({from, end});
      if (end == colon) {
        colon = line_.find(':', end + 1);
      } else {
        at = line_.find('@', end + 1);
      }
    }
  }
  if (addressRunAt_ > 0 && addressRuns_[addressRunAt_ - 1].End > pos) addressRunAt_ = 0;
  while (addressRunAt_ < addressRuns_.size() && addressRuns_[addressRunAt_].End <= pos) {
    ++addressRunAt_;
  }
  return addressRunAt_ < addressRuns_.size() && addressRuns_[addressRunAt_].From <= pos;
}

// Where the next run that ends in "@" or ":" starts, after a position that
// WordRunMayMatch found outside every such run; npos when none follows.
inline std::size_t TTracLine::NextAddressRun() const {
  return addressRunAt_ < addressRuns_.size() ? addressRuns_[addressRunAt_].From : kNone;
}

// Most characters of a text are letters, digits and blanks, at which only
// a few rules can start; whether one of them can is told by the run of
// scheme, e-mail or blank characters the position lies in.
inline bool TTracLine::MayMatchAt(std::size_t pos, char32_t before) const {
  if (pos == 0 && lineStart_) return true;
  const char c = line_[pos];
  const char next = pos + 1 < line_.size() ? line_[pos + 1] : '\0';
  if (c == ' ' || c == '\t') {
    if (next == '|') return pos + 2 < line_.size() && line_[pos + 2] == '-';
    if (next != ' ' && next != '\t' && static_cast<unsigned char>(next) < 0x80 &&
        !IsTracSpace(static_cast<unsigned char>(next))) {
      return false;
    }
    return line_.compare(SpacesEnd(pos), 2, "|-") == 0;
  }
  switch (c) {
    case '(':
    case ')':
    case '"':
    case ';':
    case '?':
    case ':':
    case '@':
    case '$':
    case '%':
      return false;
    case '*':
      // Away from the line's start only "**" starts with it.
      return next == '*';
    case '!':
      // "!" starts a match only where the rule after it does (read after
      // a "!"); a row of them is left to the rules.
      if (next == '!') return true;
      return pos + 1 < line_.size() && MayMatchAt(pos + 1, U'!');
    default:
      break;
  }
  if (!IsEmailLocalChar(static_cast<unsigned char>(c))) return true;
  // What besides an e-mail address or a scheme:target can start at a
  // character of an e-mail name: a revision, a page name, "./" before a
  // page name, and the font tokens "''" and "__".
  if (c == 'r' && IsAsciiDigit(static_cast<unsigned char>(next)) &&
      !(before < 0x80 ? IsAsciiAlnum(before) || before == '_' : IsTracWord(before))) {
    return true;
  }
  if (c >= 'A' && c <= 'Z' &&
      !(before < 0x80 ? IsAsciiAlnum(before) || before == '_' : IsTracWord(before)) &&
      before != '/' && PageNameMayStart(pos)) {
    // Of the rules but those of e-mail addresses and links, only a page
    // name starts at a capital.
    return PageNameLink(pos, before) != kNone || WordRunMayMatch(pos);
  }
  if (c == '.' && (next == '.' || next == '/')) return true;
  if ((c == '\'' || c == '_') && next == c) return true;
  // An e-mail address or a scheme:target starts in a word only when the
  // run of e-mail name characters ends in "@" or ":" (scheme characters are
  // the same but for "'", which ends a scheme earlier).
  return WordRunMayMatch(pos);
}

std::size_t TTracLine::PlainEnd(std::size_t pos, char32_t before, std::size_t limit) const {
  limit = std::min(limit, line_.size());
  for (; pos < limit; ++pos) {
    const auto byte = static_cast<unsigned char>(line_[pos]);
    bool may = false;
    switch (kPlainClasses[byte]) {
      case kPlainNever:
        may = pos == 0 && lineStart_;
        break;
      case kPlainWord:
        may = (pos == 0 && lineStart_) || WordRunMayMatch(pos);
        if (!may) {
          // The letters and digits after it are as plain up to the next
          // run that ends in "@" or ":", and so are a capital and an "r"
          // right after a letter or digit (inside a word they start no page
          // name and no revision), and a blank between such a word and the
          // next.
          const std::size_t end = std::min(limit, NextAddressRun());
          while (pos + 1 < end) {
            const auto next = static_cast<unsigned char>(line_[pos + 1]);
            if (kPlainClasses[next] == kPlainWord) {
              ++pos;
            } else if ((next == 'r' || (next >= 'A' && next <= 'Z')) && line_[pos] != '+' &&
                       line_[pos] != '-') {
              ++pos;
            } else if (next == ' ' && pos + 2 < end &&
                       kPlainClasses[static_cast<unsigned char>(line_[pos + 2])] == kPlainWord) {
              pos += 2;
            } else {
              break;
            }
          }
        }
        break;
      case kPlainBlank:
        // A blank before a printable character but "|" starts nothing.
        if (pos + 1 < line_.size() && line_[pos + 1] > ' ' && line_[pos + 1] < 0x7F &&
            line_[pos + 1] != '|' && !(pos == 0 && lineStart_)) {
          break;
        }
        may = MayMatchAt(pos, before);
        break;
      case kPlainCheck:
        may = byte >= 0x80 || MayMatchAt(pos, before);
        break;
    }
    if (may) return pos;
    before = static_cast<unsigned char>(line_[pos]);
  }
  return pos;
}

TTracMatch TTracLine::MatchAt(std::size_t pos, char32_t before) const {
  if (pos >= line_.size() || !MayMatchAt(pos, before)) return {};
  if (line_[pos] == '!') return Match(true, pos + 1, U'!', pos + 1, pos == 0 && lineStart_);
  return Match(false, pos, before, IsTracWord(before) ? kNone : pos, pos == 0 && lineStart_);
}

TTracMatch TTracLine::EscapedMatchAt(std::size_t pos) const {
  if (pos >= line_.size()) return {};
  return Match(true, pos, U'!', pos, false);
}

// The rules in Trac's order at `q`, after a "!" when `bang`; `beforeQ` is
// the character before `q`, `r` where a revision may start ("r" after a "!"
// or a word boundary) or kNone, and `lineStart` whether the rules of a
// line's start apply.
TTracMatch TTracLine::Match(bool bang, std::size_t q, char32_t beforeQ, std::size_t r,
                            bool lineStart) const {
  const auto escapable = [](std::size_t end) { return TTracMatch{end, true}; };
  std::size_t end = kNone;
  // Each rule is tried only where the character at `q` may start it.
  const auto c = static_cast<unsigned char>(q < line_.size() ? line_[q] : '\0');
  const bool bracket = c == '[';
  if ((end = FontToken(q)) != kNone) return escapable(end);
  if ((c == '{' || c == '`') && (end = InlineCode(q)) != kNone) return escapable(end);
  if ((c == '.' || c == '/' || (c >= 'A' && c <= 'Z') || c >= 0x80) &&
      (end = PageNameLink(q, beforeQ)) != kNone) {
    return escapable(end);
  }
  if (bracket && (end = LabelledPageName(q)) != kNone) return escapable(end);
  if (bracket && (end = QuotedPageName(q)) != kNone) return escapable(end);
  if (c == '#' && (end = TicketLink(q, beforeQ)) != kNone) return escapable(end);
  if (c == '{' && (end = ReportLink(q)) != kNone) return escapable(end);
  if (bracket && (end = ChangesetLink(q)) != kNone) return escapable(end);
  if ((end = RevisionLink(r, false)) != kNone) return escapable(end);
  if (bracket && (end = LogLink(q)) != kNone) return escapable(end);
  if ((end = RevisionLink(r, true)) != kNone) return escapable(end);
  if (c == '\\' && line_.compare(q, 2, "\\\\") == 0) return escapable(q + 2);
  if (IsEmailLocalChar(c) && (end = Email(q)) != kNone) return escapable(end);
  if (c == '<' && (end = BracketedSchemeLink(q)) != kNone) return escapable(end);
  if (!bang && (c == '&' || c == '<' || c == '>')) return {q + 1, false};
  std::size_t runEnd = 0;
  if (IsAsciiLetter(c) && (end = SchemeLink(q, runEnd)) != kNone) return {end, true, runEnd};
  if (bracket && (end = BracketLink(q)) != kNone) return escapable(end);
  if (bracket && (end = Anchor(q)) != kNone) return escapable(end);
  if (bracket && (end = Macro(q)) != kNone) return escapable(end);
  if (lineStart && (end = LineStartRule(0)) != kNone) return {end, false};
  if ((c == '|' || IsTracSpace(At(q))) && (end = TableRowSeparator(q)) != kNone) {
    return escapable(end);
  }
  if (lineStart && IsTracSpace(At(0))) return {SpacesEnd(0), false};
  if ((c == '=' || c == '|') && (end = TableCell(q)) != kNone) return escapable(end);
  return {};
}

// The longest of "'''''", "'''" and "''", or "**", "//", "__", "~~", ",,"
// or "^".
std::size_t TTracLine::FontToken(std::size_t q) const {
  if (q >= line_.size()) return kNone;
  const char c = line_[q];
  const auto run = [&](std::size_t most) {
    std::size_t n = 1;
    while (n < most && q + n < line_.size() && line_[q + n] == c) ++n;
    return n;
  };
  switch (c) {
    case '\'': {
      const std::size_t n = run(5);
      return n == 5 ? q + 5 : n >= 3 ? q + 3 : n == 2 ? q + 2 : kNone;
    }
    case '*':
    case '/':
    case '_':
    case '~':
    case ',':
      return run(2) == 2 ? q + 2 : kNone;
    case '^':
      return q + 1;
    default:
      return kNone;
  }
}

std::size_t TTracLine::InlineCode(std::size_t q) const {
  if (line_.compare(q, 3, "{{{") == 0) {
    const std::size_t close = NextCodeEnd()[q + 3];
    if (close != kNone) return close + 3;
  }
  if (q < line_.size() && line_[q] == '`') {
    const std::size_t close = NextBacktick()[q + 1];
    if (close != kNone) return close + 1;
  }
  return kNone;
}

// A page name by Trac's rule: two or more capitals, each followed by small
// letters and an optional "/", then an optional "@version" and "#fragment",
// followed by something that is not a letter (nor a ":" that is followed
// by more than a blank). The name's end is the first one the pattern's
// backtracking accepts.
std::size_t TTracLine::PageName(std::size_t q) const {
  if (q == pageNameAt_) return pageNameEnd_;
  std::vector<TPageNameUnit>& units = pageNameUnits_;
  units.clear();
  std::size_t i = q;
  while (IsTracUpper(At(i))) {
    std::size_t j = Next(i);
    if (!IsTracLower(At(j))) break;
    while (IsTracLower(At(j))) j = Next(j);
    const bool slash = j < line_.size() && line_[j] == '/';
    units.push_back({j, slash});
    i = slash ? j + 1 : j;
  }
  std::size_t end = kNone;
  for (std::size_t k = units.size(); end == kNone && k-- > 1;) {
    if (units[k].Slash) end = PageNameSuffix(units[k].End + 1);
    if (end == kNone) end = PageNameSuffix(units[k].End);
  }
  pageNameAt_ = q;
  pageNameEnd_ = end;
  return end;
}

std::size_t TTracLine::PageNameSuffix(std::size_t e) const {
  const auto withFragment = [&](std::size_t f) -> std::size_t {
    if (f < line_.size() && line_[f] == '#') {
      const char32_t first = At(f + 1);
      if ((IsTracWord(first) || first == ':') && !IsTracDecimal(first)) {
        const std::size_t start = Next(f + 1);
        std::vector<std::size_t> ends;
        for (std::size_t j = start; j < line_.size() && IsXmlNameChar(At(j)); j = Next(j)) {
          const char32_t c = At(j);
          if (IsTracWord(c) || c == '-') ends.push_back(Next(j));
        }
        for (std::size_t k = ends.size(); k-- > 0;) {
          if (PageNameMayEnd(ends[k])) return ends[k];
        }
        if (PageNameMayEnd(start)) return start;
      }
    }
    return PageNameMayEnd(f) ? f : kNone;
  };
  if (e < line_.size() && line_[e] == '@' && IsAsciiDigit(At(e + 1))) {
    std::size_t d = e + 1;
    while (IsAsciiDigit(At(d))) ++d;
    const std::size_t end = withFragment(d);
    if (end != kNone) return end;
  }
  return withFragment(e);
}

bool TTracLine::PageNameMayEnd(std::size_t h) const {
  if (h >= line_.size()) return true;
  const char32_t c = At(h);
  if (c == ':') return Next(h) >= line_.size() || IsTracSpace(At(Next(h)));
  return !IsTracWord(c) && !IsTracUpper(c) && !IsTracLower(c);
}

std::size_t TTracLine::PageNameLink(std::size_t q, char32_t before) const {
  if (IsTracWord(before) || before == '/') return kNone;
  if (q >= line_.size()) return kNone;
  return PageName(line_[q] == '.' || line_[q] == '/' ? DotSlashEnd()[q] : q);
}

// [PageName label]: the name must be followed by blanks, which the first
// end the name's pattern accepts there is.
std::size_t TTracLine::LabelledPageName(std::size_t q) const {
  if (q >= line_.size() || line_[q] != '[') return kNone;
  const std::size_t name = PageName(q + 1);
  if (name == kNone || !IsTracSpace(At(name))) return kNone;
  const std::size_t label = SpacesEnd(name);
  const std::size_t quoted = Quoted(label);
  if (quoted != kNone && quoted < line_.size() && line_[quoted] == ']') return quoted + 1;
  // The label is at least one character other than "]"; one of the blanks
  // serves when nothing else stands before the "]".
  const std::size_t close = NextCloseBracket()[label];
  if (close == kNone) return kNone;
  if (close == label && label - name < 2) return kNone;
  return close + 1;
}

std::size_t TTracLine::QuotedPageName(std::size_t q) const {
  if (q >= line_.size() || line_[q] != '[') return kNone;
  const std::size_t page = Quoted(q + 1);
  if (page == kNone) return kNone;
  if (page < line_.size() && line_[page] == ']') return page + 1;
  if (!IsTracSpace(At(page))) return kNone;
  const std::size_t label = SpacesEnd(page);
  const std::size_t quoted = Quoted(label);
  if (quoted != kNone && quoted < line_.size() && line_[quoted] == ']') return quoted + 1;
  const std::size_t close = NextCloseBracket()[label];
  if (close == kNone || (close == label && label - page < 2)) return kNone;
  return close + 1;
}

std::size_t TTracLine::TicketLink(std::size_t q, char32_t before) const {
  if (q >= line_.size() || line_[q] != '#' || before == '&') return kNone;
  std::size_t j = q + 1;
  while (j < line_.size() && IsShorthandPrefixChar(At(j))) ++j;
  return Ranges(j);
}

std::size_t TTracLine::ReportLink(std::size_t q) const {
  if (q >= line_.size() || line_[q] != '{') return kNone;
  std::size_t j = q + 1;
  while (j < line_.size() && IsShorthandPrefixChar(At(j))) ++j;
  j = SpacesEnd(j);
  const std::size_t digits = j;
  while (IsAsciiDigit(At(j))) ++j;
  if (j == digits || j >= line_.size() || line_[j] != '}') return kNone;
  return j + 1;
}

// [N], [hexid] and their /path, ?query and #fragment forms, with an optional
// shorthand prefix of another Trac ("[trac 123]").
std::size_t TTracLine::ChangesetLink(std::size_t q) const {
  if (q >= line_.size() || line_[q] != '[') return kNone;
  const auto tail = [&](std::size_t t) -> std::size_t {
    if (t >= line_.size()) return kNone;
    if (line_[t] == ']') return t + 1;
    if (line_[t] != '/' && line_[t] != '?' && line_[t] != '#') return kNone;
    const std::size_t close = NextCloseBracket()[t];
    return close == kNone ? kNone : close + 1;
  };
  for (std::size_t p = q + 1;; ++p) {
    const std::size_t id = SpacesEnd(p);
    std::size_t j = id;
    while (IsAsciiDigit(At(j))) ++j;
    std::size_t end = j > id ? tail(j) : kNone;
    if (end != kNone) return end;
    j = id;
    while (IsHexDigit(At(j))) ++j;
    end = j - id >= 8 ? tail(j) : kNone;
    if (end != kNone) return end;
    if (p >= line_.size() || !IsShorthandPrefixChar(At(p))) return kNone;
  }
}

// [N:M], [N-M], [N,M] and the like with an optional /path or ?query.
std::size_t TTracLine::LogLink(std::size_t q) const {
  if (q >= line_.size() || line_[q] != '[') return kNone;
  const auto tail = [&](std::size_t t) -> std::size_t {
    if (t >= line_.size()) return kNone;
    if (line_[t] == ']') return t + 1;
    if (line_[t] != '/' && line_[t] != '?') return kNone;
    const std::size_t close = NextCloseBracket()[t];
    return close == kNone ? kNone : close + 1;
  };
  const auto ids = [&](std::size_t p, std::size_t out[2]) {
    std::size_t j = p;
    while (IsAsciiDigit(At(j))) ++j;
    out[0] = j > p ? j : kNone;
    j = p;
    while (IsHexDigit(At(j))) ++j;
    out[1] = j - p >= 8 ? j : kNone;
  };
  for (std::size_t p = q + 1;; ++p) {
    const std::size_t revs = SpacesEnd(p);
    std::size_t end = Ranges(revs);
    if (end != kNone && (end = tail(end)) != kNone) return end;
    std::size_t first[2];
    ids(revs, first);
    for (const std::size_t a : first) {
      if (a == kNone) continue;
      if (a < line_.size() && (line_[a] == ':' || line_[a] == '-')) {
        std::size_t second[2];
        ids(a + 1, second);
        for (const std::size_t b : second) {
          if (b != kNone && (end = tail(b)) != kNone) return end;
        }
      }
      if ((end = tail(a)) != kNone) return end;
    }
    if (p >= line_.size() || !IsShorthandPrefixChar(At(p))) return kNone;
  }
}

// rN (or rN:M and lists of ranges when `ranges`) at `r` (after a word
// boundary or a "!"; kNone when there is neither), with an optional /path.
std::size_t TTracLine::RevisionLink(std::size_t r, bool ranges) const {
  if (r >= line_.size() || line_[r] != 'r') return kNone;
  if (r == kNone || !IsAsciiDigit(At(r + 1))) return kNone;
  const auto boundary = [&](std::size_t e) { return e >= line_.size() || !IsTracWord(At(e)); };
  const auto path = [&](std::size_t e) {
    if (e < line_.size() && line_[e] == '/') {
      std::size_t j = e + 1;
      while (j < line_.size() && (IsAsciiAlnum(At(j)) || line_[j] == '_' || line_[j] == '/' ||
                                  line_[j] == '+' || line_[j] == '-')) {
        ++j;
      }
      if (j > e + 1) return j;
    }
    return e;
  };
  std::size_t d = r + 1;
  while (IsAsciiDigit(At(d))) ++d;
  if (!ranges) {
    if (!boundary(d)) return kNone;
    if (d < line_.size() && line_[d] == ':' && IsAsciiDigit(At(d + 1))) return kNone;
    return path(d);
  }
  // The ends of the range list's parts, longest first.
  std::vector<std::size_t> ends{d};
  std::size_t j = d;
  const auto range = [&](std::size_t k) {
    if (k < line_.size() && (line_[k] == '-' || line_[k] == ':') && IsAsciiDigit(At(k + 1))) {
      ++k;
      while (IsAsciiDigit(At(k))) ++k;
    }
    return k;
  };
  j = range(j);
  if (j != d) ends.push_back(j);
  for (;;) {
    if (j >= line_.size() || line_[j] != ',') break;
    std::size_t k = j + 1;
    if (line_.compare(k, 3, "\u200b") == 0) k += 3;
    if (!IsAsciiDigit(At(k))) break;
    while (IsAsciiDigit(At(k))) ++k;
    ends.push_back(k);
    const std::size_t after = range(k);
    if (after != k) ends.push_back(after);
    j = after;
  }
  for (std::size_t k = ends.size(); k-- > 0;) {
    if (boundary(ends[k])) return path(ends[k]);
  }
  return kNone;
}

std::size_t TTracLine::Ranges(std::size_t q) const {
  std::size_t j = q;
  while (IsAsciiDigit(At(j))) ++j;
  if (j == q) return kNone;
  const auto range = [&](std::size_t k) {
    if (k < line_.size() && (line_[k] == '-' || line_[k] == ':') && IsAsciiDigit(At(k + 1))) {
      ++k;
      while (IsAsciiDigit(At(k))) ++k;
    }
    return k;
  };
  j = range(j);
  while (j < line_.size() && line_[j] == ',') {
    std::size_t k = j + 1;
    if (line_.compare(k, 3, "\u200b") == 0) k += 3;
    if (!IsAsciiDigit(At(k))) break;
    while (IsAsciiDigit(At(k))) ++k;
    j = range(k);
  }
  return j;
}

std::size_t TTracLine::Email(std::size_t q) const {
  const std::size_t at = EmailNameEnd(q);
  if (at == q || at >= line_.size() || line_[at] != '@') return kNone;
  // Labels, each ending in ".", then a top-level name that starts with a
  // letter; the last label end where that holds wins.
  std::vector<std::size_t> labelEnds;
  std::size_t j = at + 1;
  for (;;) {
    std::size_t k = j;
    while (k < line_.size() && (IsAsciiAlnum(At(k)) || line_[k] == '_' || line_[k] == '-')) ++k;
    if (k == j || k >= line_.size() || line_[k] != '.') break;
    labelEnds.push_back(k + 1);
    j = k + 1;
  }
  for (std::size_t k = labelEnds.size(); k-- > 0;) {
    const std::size_t top = labelEnds[k];
    if (!IsAsciiLetter(At(top))) continue;
    std::size_t end = top + 1;
    for (std::size_t m = top + 1; m < line_.size();) {
      const char32_t c = At(m);
      if (!(IsAsciiLetter(c) || c == '-' || IsTracDecimal(c))) break;
      m = Next(m);
      if (c != '-') end = m;
    }
    return end;
  }
  return kNone;
}

std::size_t TTracLine::SchemeEnd(std::size_t q) const {
  if (q >= line_.size() || !IsAsciiLetter(At(q))) return kNone;
  if (q < schemeRun_.From || q >= schemeRun_.End) {
    std::size_t j = q + 1;
    while (j < line_.size() && IsSchemeChar(At(j))) ++j;
    schemeRun_ = {q, j};
  }
  return schemeRun_.End;
}

std::size_t TTracLine::SpacesEnd(std::size_t q) const {
  if (q >= line_.size() || !IsTracSpace(At(q))) return q;
  if (q < spaceRun_.From || q >= spaceRun_.End) {
    std::size_t j = q;
    while (j < line_.size() && IsTracSpace(At(j))) j = Next(j);
    spaceRun_ = {q, j};
  }
  return spaceRun_.End;
}

std::size_t TTracLine::EmailNameEnd(std::size_t q) const {
  if (q >= line_.size() || !IsEmailLocalChar(At(q))) return q;
  if (q < emailRun_.From || q >= emailRun_.End) {
    std::size_t j = q + 1;
    while (j < line_.size() && IsEmailLocalChar(At(j))) ++j;
    emailRun_ = {q, j};
  }
  return emailRun_.End;
}

std::size_t TTracLine::Quoted(std::size_t q) const {
  if (q >= line_.size()) return kNone;
  if (line_[q] != '\'' && line_[q] != '"') return kNone;
  const auto& next = line_[q] == '\'' ? NextApostrophe() : NextQuote();
  const std::size_t close = next[q + 1];
  return close == kNone || close == q + 1 ? kNone : close + 1;
}

std::size_t TTracLine::BracketedSchemeLink(std::size_t q) const {
  if (q >= line_.size() || line_[q] != '<') return kNone;
  const std::size_t scheme = SchemeEnd(q + 1);
  if (scheme == kNone || scheme >= line_.size() || line_[scheme] != ':') return kNone;
  const std::size_t close = NextGreater()[scheme + 1];
  return close == kNone || close == scheme + 1 ? kNone : close + 1;
}

std::size_t TTracLine::SchemeLink(std::size_t q, std::size_t& runEnd) const {
  const std::size_t scheme = SchemeEnd(q);
  if (scheme == kNone || scheme >= line_.size() || line_[scheme] != ':') return kNone;
  const std::size_t t = scheme + 1;
  const std::size_t inner = SchemeEnd(t);
  if (inner != kNone && inner < line_.size() && line_[inner] == ':') {
    const std::size_t end = Quoted(inner + 1);
    if (end != kNone) return end;
  }
  const std::size_t quoted = Quoted(t);
  if (quoted != kNone) return quoted;
  const char32_t first = At(t);
  if (t >= line_.size() || !((IsTracWord(first) && first != '_') || first == '/' || first == '?' ||
                             first == '!' || first == '#' || first == '@')) {
    return kNone;
  }
  const std::size_t middle = Next(t);
  ScanTargetRun(middle);
  runEnd = std::max(targetRun_.End, middle);
  const std::size_t last = targetRunLast_;
  return last != kNone && last >= middle ? Next(last) : middle;
}

std::size_t TTracLine::BracketLink(std::size_t q) const {
  if (q >= line_.size() || line_[q] != '[') return kNone;
  // A target runs to the next "]" or blank (or zero-width space); every
  // position of a run ends where it does, so the last run is kept.
  const auto runEnd = [&](std::size_t j, bool stopAtZeroWidth) {
    TRun& run = stopAtZeroWidth ? bracketRunZeroWidth_ : bracketRun_;
    if (j >= run.From && j < run.End) return run.End;
    const std::size_t from = j;
    while (j < line_.size() && line_[j] != ']' && !IsTracSpace(At(j)) &&
           !(stopAtZeroWidth && line_.compare(j, 3, "\u200b") == 0)) {
      j = Next(j);
    }
    run = {from, j};
    return j;
  };
  const auto label = [&](std::size_t e) -> std::size_t {
    if (e >= line_.size()) return kNone;
    if (line_[e] == ']') return e + 1;
    std::size_t w = e;
    while (w < line_.size() && (IsTracSpace(At(w)) || line_.compare(w, 3, "\u200b") == 0))
      w = Next(w);
    if (w == e) return kNone;
    const std::size_t quoted = Quoted(w);
    if (quoted != kNone && quoted < line_.size() && line_[quoted] == ']') return quoted + 1;
    const std::size_t close = NextCloseBracket()[w];
    return close == kNone ? kNone : close + 1;
  };
  const std::size_t r = q + 1;
  if (r >= line_.size()) return kNone;
  const char c = line_[r];
  if (c == '/' || c == '?' || c == '#') return label(runEnd(r + 1, false));
  if (c == '.') {
    for (std::size_t dots : {r + 2, r + 1}) {
      if (dots == r + 2 && line_.compare(r, 2, "..") != 0) continue;
      std::size_t e = dots;
      if (e < line_.size() && (line_[e] == '/' || line_[e] == '?' || line_[e] == '#')) {
        e = runEnd(e + 1, false);
      }
      const std::size_t end = label(e);
      if (end != kNone) return end;
    }
    return kNone;
  }
  const std::size_t scheme = SchemeEnd(r);
  if (scheme == kNone || scheme >= line_.size() || line_[scheme] != ':') return kNone;
  const std::size_t t = scheme + 1;
  std::size_t end = kNone;
  const std::size_t inner = SchemeEnd(t);
  if (inner != kNone && inner < line_.size() && line_[inner] == ':') {
    const std::size_t quoted = Quoted(inner + 1);
    if (quoted != kNone && (end = label(quoted)) != kNone) return end;
  }
  const std::size_t quoted = Quoted(t);
  if (quoted != kNone && (end = label(quoted)) != kNone) return end;
  return label(runEnd(t, true));
}

std::size_t TTracLine::Anchor(std::size_t q) const {
  if (line_.compare(q, 3, "[=#") != 0) return kNone;
  const char32_t first = At(q + 3);
  if (!(IsTracWord(first) || first == ':') || IsTracDecimal(first)) return kNone;
  for (std::size_t x = Next(q + 3); x < line_.size(); x = Next(x)) {
    if (line_[x] == ']') return x + 1;
    if (IsTracSpace(At(x))) {
      const std::size_t close = NextCloseBracket()[x];
      if (close != kNone) return close + 1;
      return kNone;
    }
    if (!IsXmlNameChar(At(x))) return kNone;
  }
  return kNone;
}

std::size_t TTracLine::Macro(std::size_t q) const {
  if (line_.compare(q, 2, "[[") != 0) return kNone;
  const std::size_t end = MacroEnd()[q + 2];
  if (end == q + 2 || line_.compare(end, 2, "]]") != 0) return kNone;
  return end + 2;
}

// Headings and list items, which only the start of a line can hold.
std::size_t TTracLine::LineStartRule(std::size_t pos) const {
  const std::size_t start = SpacesEnd(pos);
  std::size_t j = start;
  while (j < line_.size() && line_[j] == '=' && j - start < 6) ++j;
  if (j > start && IsTracSpace(At(j))) return line_.size();
  j = start;
  const char32_t c = At(j);
  std::size_t marker = kNone;
  if (c == '-' || c == '*' || c == 0x2022) {
    marker = Next(j);
  } else {
    std::size_t k = j;
    while (IsAsciiDigit(At(k))) ++k;
    if (k > j && At(k) == '.') marker = k + 1;
    if (marker == kNone && IsAsciiLetter(c) && At(j + 1) == '.') marker = j + 2;
    if (marker == kNone) {
      k = j;
      while (k - j < 5 &&
             std::string_view("ivxIVX").find(static_cast<char>(At(k) & 0x7F)) !=
                 std::string_view::npos &&
             At(k) < 0x80 && At(k) != 0) {
        ++k;
      }
      if (k > j && At(k) == '.') marker = k + 1;
    }
  }
  if (marker != kNone && marker < line_.size() && IsTracSpace(At(marker))) return Next(marker);
  return kNone;
}

std::size_t TTracLine::TableRowSeparator(std::size_t q) const {
  std::size_t j = SpacesEnd(q);
  if (line_.compare(j, 2, "|-") != 0) return kNone;
  j += 1;
  while (j < line_.size() && line_[j] == '-') ++j;
  // Parameters (name=value) may follow; their extent does not change what
  // the escaped match shows.
  for (;;) {
    std::size_t k = SpacesEnd(j);
    const std::size_t name = k;
    while (k < line_.size() && (IsTracWord(At(k)) || line_[k] == '-')) k = Next(k);
    if (k == name || k >= line_.size() || line_[k] != '=') return k == name ? k : j;
    ++k;
    if (k < line_.size() && (line_[k] == '"' || line_[k] == '\'')) {
      const std::size_t close = line_.find(line_[k], k + 1);
      if (close == kNone) return j;
      k = close + 1;
    } else {
      const std::size_t value = k;
      while (k < line_.size() && (IsTracWord(At(k)) || line_[k] == '-' || line_[k] == ',')) {
        k = Next(k);
      }
      if (k == value) return j;
    }
    j = k;
  }
}

std::size_t TTracLine::TableCell(std::size_t q) const {
  std::size_t j = q;
  if (line_.compare(j, 3, "=||") == 0) ++j;
  if (line_.compare(j, 2, "||") != 0) return kNone;
  while (line_.compare(j, 2, "||") == 0) j += 2;
  if (j < line_.size() && line_[j] == '=') ++j;
  std::size_t k = SpacesEnd(j);
  if (k < line_.size() && line_[k] == '\\') ++k;
  return k >= line_.size() ? line_.size() : j;
}

bool StartsTracBlock(std::string_view line) {
  if (line.empty()) return true;
  const TCodePoint first = DecodeAt(line, 0);
  if (IsTracSpace(first.Value)) return true;
  if (line.compare(0, 4, "----") == 0 || line[0] == '>') return true;
  if (line.compare(0, 3, "{{{") == 0 && line.find("}}}") == std::string_view::npos) return true;
  // A line that starts with a word of two letters or more is no list item,
  // unless the word is a roman number.
  const char c = line[0];
  if (IsAsciiLetter(static_cast<unsigned char>(c)) && line.size() > 1 && line[1] != '.' &&
      std::string_view("ivxIVX").find(c) == std::string_view::npos) {
    return false;
  }
  const TTracLine parsed(line, true);
  // Only a heading or a list item is read as a block here; most lines are
  // told by the start of the line alone.
  if (parsed.HeadingOrListEnd() == std::string_view::npos) return false;
  const TTracMatch match = parsed.MatchAt(0, 0);
  return match.Found() && !match.Escapable && line[0] != '&' && line[0] != '<' && line[0] != '>';
}

}  // namespace markup
