#include "convert/random_password.h"

#include <sys/random.h>

#include <array>
#include <cerrno>

#include "convert/conversion_error.h"
#include "convert/side_file.h"

void SystemRandomBytes(std::span<unsigned char> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EInOutError("Cannot draw random passwords: " + InOutCause(errno));
    filled += static_cast<std::size_t>(n);
  }
}

std::string RandomPassword(const TRandomBytes& random) {
  // The largest multiple of the alphabet's size that a byte can hold: a byte
  // at or above it would make the remainders below 256 % size more likely.
  constexpr unsigned kUsable = 256 - 256 % kPasswordAlphabet.size();
  std::string password;
  std::array<unsigned char, 32> bytes{};
  while (password.size() < kPasswordLength) {
    random(bytes);
    for (const unsigned char byte : bytes) {
      if (byte >= kUsable) continue;
      password += kPasswordAlphabet[byte % kPasswordAlphabet.size()];
      if (password.size() == kPasswordLength) break;
    }
  }
  return password;
}
