#pragma once

#include <string>
#include <string_view>

// SHA-1 of exactly the bytes of `bytes`, as 40 lower-case hexadecimal digits
// (the form Python's hashlib.sha1(...).hexdigest() gives). Computed by
// nettle, a well-kept library; no state is kept between calls.
std::string Sha1Hex(std::string_view bytes);
