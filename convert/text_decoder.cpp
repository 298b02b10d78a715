#include "convert/text_decoder.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

// UTF-8 of a code point below U+0800 (all that the fallback needs).
std::string TwoByteUtf8(unsigned codePoint) {
  std::string text;
  text += static_cast<char>(0xC0 | (codePoint >> 6));
  text += static_cast<char>(0x80 | (codePoint & 0x3F));
  return text;
}

// Owns one iconv conversion descriptor.
class TIconv {
 public:
  TIconv(const std::string& to, const std::string& from)
      : handle_(iconv_open(to.c_str(), from.c_str())) {}
  ~TIconv() {
    if (valid()) iconv_close(handle_);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;

  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // The UTF-8 of one byte alone, or empty text when iconv cannot convert it
  // by itself (undefined in the encoding, or only part of a longer sequence;
  // `partial` tells the second).
  std::string ConvertByte(unsigned char byte, bool& partial) {
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    char in = static_cast<char>(byte);
    char out[32];
    char* inPtr = &in;
    char* outPtr = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    const std::size_t converted = iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft);
    partial = converted == static_cast<std::size_t>(-1) && errno == EINVAL;
    if (converted == static_cast<std::size_t>(-1) || inLeft != 0) {
      return {};
    }
    // Flush whatever a stateful encoding still holds back.
    if (iconv(handle_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
      return {};
    }
    return std::string(out, static_cast<std::size_t>(outPtr - out));
  }

 private:
  iconv_t handle_;
};

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence that starts at `pos`, or 0 when
// none starts there. Well-formed means the strict definition: no overlong
// forms, no surrogates (U+D800..U+DFFF), nothing above U+10FFFF.
std::size_t SequenceLength(std::string_view bytes, std::size_t pos) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[pos + i]); };
  const std::size_t left = bytes.size() - pos;
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;  // a continuation byte, or the overlong C0/C1
  if (lead < 0xE0) return left >= 2 && IsContinuation(at(1)) ? 2 : 0;
  if (lead < 0xF0) {
    if (left < 3) return 0;
    const unsigned char second = at(1);
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;   // E0: overlong below A0
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;  // ED: surrogates from A0
    return second >= low && second <= high && IsContinuation(at(2)) ? 3 : 0;
  }
  if (lead < 0xF5) {
    if (left < 4) return 0;
    const unsigned char second = at(1);
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;   // F0: overlong below 90
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;  // F4: above U+10FFFF from 90
    return second >= low && second <= high && IsContinuation(at(2)) && IsContinuation(at(3)) ? 4
                                                                                             : 0;
  }
  return 0;
}

// Position of the first byte that does not start a well-formed sequence, or
// the size of `bytes` when all of it is valid UTF-8.
std::size_t FirstInvalid(std::string_view bytes, std::size_t pos = 0) {
  const std::size_t size = bytes.size();
  while (pos < size) {
    // Runs of ASCII, the common case, eight bytes at a time.
    while (pos + 8 <= size) {
      std::uint64_t chunk;
      std::memcpy(&chunk, bytes.data() + pos, sizeof chunk);
      if (chunk & 0x8080808080808080ULL) break;
      pos += 8;
    }
    if (pos >= size) break;
    const std::size_t length = SequenceLength(bytes, pos);
    if (length == 0) return pos;
    pos += length;
  }
  return size;
}

}  // namespace

TTextDecoder::TTextDecoder(const std::string& encoding) {
  TIconv converter("UTF-8", encoding);
  if (!converter.valid()) {
    throw std::invalid_argument("Unknown legacy encoding \"" + encoding +
                                "\": the system's iconv does not support it");
  }
  for (unsigned byte = 0; byte < 0x80; ++byte)
    legacy_[byte] = std::string(1, static_cast<char>(byte));
  for (unsigned byte = 0x80; byte < 0x100; ++byte) {
    bool partial = false;
    std::string utf8 = converter.ConvertByte(static_cast<unsigned char>(byte), partial);
    // Stray bytes are read one at a time, which a multi-byte encoding would
    // turn into the wrong characters without a word.
    if (partial) {
      throw std::invalid_argument("Legacy encoding \"" + encoding +
                                  "\" has characters of several bytes: choose a single-byte "
                                  "encoding");
    }
    // Never drop a byte: one the encoding leaves undefined reads as Latin-1.
    if (utf8.empty() || !IsValidUtf8(utf8)) utf8 = TwoByteUtf8(byte);
    legacy_[byte] = std::move(utf8);
  }
}

bool TTextDecoder::MakeUtf8(std::string& text) const {
  const std::string_view bytes = text;
  std::size_t invalid = FirstInvalid(bytes);
  if (invalid == bytes.size()) return false;

  std::string decoded;
  decoded.reserve(bytes.size() + bytes.size() / 4 + 8);
  std::size_t pos = 0;
  while (invalid < bytes.size()) {
    decoded.append(bytes.data() + pos, invalid - pos);
    decoded += legacy_[static_cast<unsigned char>(bytes[invalid])];
    pos = invalid + 1;
    invalid = FirstInvalid(bytes, pos);
  }
  decoded.append(bytes.data() + pos, bytes.size() - pos);
  text = std::move(decoded);
  return true;
}

bool IsValidUtf8(std::string_view bytes) { return FirstInvalid(bytes) == bytes.size(); }
