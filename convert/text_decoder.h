#pragma once

#include <array>
#include <limits>
#include <string>
#include <string_view>

// Turns source bytes into UTF-8: sequences that already are valid UTF-8 stay
// as they are; every other byte is read in a single-byte legacy encoding
// (Windows-1252 by default) and written as the UTF-8 of that character. A
// byte the legacy encoding leaves undefined becomes the Latin-1 character of
// the same code, so nothing is ever dropped.
class TTextDecoder {
 public:
  // Throws std::invalid_argument when the system's iconv does not know
  // `encoding`, or when it is no single-byte encoding.
  explicit TTextDecoder(const std::string& encoding = "WINDOWS-1252");

  // Turns `text` into UTF-8 in place; true when any of its bytes was read in
  // the legacy encoding (the text changed).
  bool MakeUtf8(std::string& text) const;

 private:
  // UTF-8 of each byte value in the legacy encoding.
  std::array<std::string, std::numeric_limits<unsigned char>::max() + 1> legacy_;
};

// Whether `bytes` is entirely valid UTF-8.
bool IsValidUtf8(std::string_view bytes);
