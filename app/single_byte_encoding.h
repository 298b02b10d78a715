#pragma once

#include <string>

// Whether the system's iconv reads every byte of `encoding` on its own, that
// is, no byte from 0x80 up starts a longer sequence. The conversion reads
// each source byte that is not UTF-8 alone, so in a multi-byte encoding
// (EUC-JP, GBK, Shift_JIS, UTF-16, ...) every character would come out as
// unrelated ones. False also for a name iconv does not know.
bool IsSingleByteEncoding(const std::string& encoding);
