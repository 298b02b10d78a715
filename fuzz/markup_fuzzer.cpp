// libFuzzer target for the markup translation: any text translates without
// a crash into valid UTF-8, and a text without CVSTrac markup renders in
// Trac as the same visible text. What Trac shows of a translated line is
// read back with the same Trac rules the escaping uses: an escaped match
// shows as its text, the macros that keep pieces apart show nothing or
// their one character, and nothing else may match. A broken promise aborts,
// which libFuzzer reports with the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/markup/markup_translation.h"
#include "convert/markup/trac_syntax.h"
#include "convert/markup/unicode_classes.h"
#include "convert/text_decoder.h"

namespace {

void Require(bool holds, const char* promise, std::string_view input, std::string_view output) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\ninput (%zu bytes): ", promise, input.size());
  for (const char c : input) std::fprintf(stderr, "\\x%02x", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\noutput: %.*s\n", static_cast<int>(output.size()), output.data());
  std::abort();
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string Collapsed(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (IsBlank(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// What Trac shows of one line of text outside any block; "\x01" marks a
// place where Trac would find markup.
std::string Visible(std::string_view line) {
  const markup::TTracLine parsed(line, true);
  std::string out;
  for (std::size_t pos = 0; pos < line.size();) {
    const char32_t before = markup::DecodeBefore(line, pos);
    const markup::TTracMatch match = parsed.MatchAt(pos, before);
    if (!match.Found()) {
      const std::size_t length = markup::DecodeAt(line, pos).Length;
      out.append(line, pos, length);
      pos += length;
      continue;
    }
    const std::string_view text = line.substr(pos, match.End - pos);
    pos = match.End;
    if (!match.Escapable) {
      out += text;
    } else if (text[0] == '!') {
      out += text.substr(1);
    } else if (text == "[[comment()]]") {
    } else if (text.substr(0, 7) == "[[span(" && text.size() > 10) {
      std::string_view inner = text.substr(7, text.size() - 10);
      if (inner == "\\,") inner = ",";
      if (inner.size() > 1 && inner[0] == '!') inner.remove_prefix(1);
      out += inner;
    } else {
      out += '\x01';
      out += text;
    }
  }
  return out;
}

// The input as one line CVSTrac shows plainly: no letters that could start a
// page name, no font, markup or html characters, no URL scheme ends, and a
// start that is no verbatim paragraph, list item or rule.
std::string PlainLine(std::string_view text) {
  std::string plain = "x ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z') || c == '*' || c == '_' || c == '=' || c == '{' || c == '<') {
      continue;
    }
    if (static_cast<unsigned char>(c) < 32 || c == 127) {
      plain += ' ';
      continue;
    }
    if (c == ':' && !plain.empty() &&
        (plain.back() == 'p' || plain.back() == 's' || plain.back() == 'o')) {
      continue;
    }
    plain += c;
  }
  return plain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TMarkupContext context;
  context.LargestTicket = 20;
  context.LargestCheckin = 15;
  context.CustomMarkups = {"mytype"};
  const TMarkupTranslation translated = TranslateMarkup(text, context);
  Require(IsValidUtf8(translated.Text), "the translation is valid UTF-8", text, translated.Text);

  if (!IsValidUtf8(text)) return 0;
  const std::string plain = PlainLine(text);
  const TMarkupTranslation line = TranslateMarkup(plain, TMarkupContext{});
  bool oneLine = line.Text.find('\n') == std::string::npos;
  for (std::size_t i = 0; oneLine && i < plain.size(); ++i) {
    const markup::TCodePoint cp = markup::DecodeAt(plain, i);
    oneLine = !markup::IsTracLineBreak(cp.Value);
    i += cp.Length - 1;
  }
  if (!oneLine) return 0;  // Trac's line separators become spaces (and are counted)
  const std::string shown = Visible(line.Text);
  if (Collapsed(shown) != Collapsed(plain)) {
    std::fprintf(stderr, "shown: %s\n", shown.c_str());
  }
  Require(Collapsed(shown) == Collapsed(plain), "plain text shows in Trac as it stands", plain,
          line.Text);
  return 0;
}
