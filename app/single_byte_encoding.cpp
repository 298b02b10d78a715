#include "app/single_byte_encoding.h"

#include <iconv.h>

#include <cerrno>

bool IsSingleByteEncoding(const std::string& encoding) {
  const iconv_t converter = iconv_open("UTF-8", encoding.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  bool singleByte = true;
  for (unsigned byte = 0x80; byte < 0x100 && singleByte; ++byte) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    char in = static_cast<char>(byte);
    char out[32];
    char* inPtr = &in;
    char* outPtr = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    // EINVAL: the byte is the incomplete start of a longer sequence. A byte
    // the encoding leaves undefined (EILSEQ) is read as Latin-1 instead.
    if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) &&
        errno == EINVAL) {
      singleByte = false;
    }
  }
  iconv_close(converter);
  return singleByte;
}
