/*
 * Computes the MD5 digest of a text and writes it as upper-case hex. DigestOfText runs Init, then
 * Update over the whole text, then Final. Update keeps bytes in the context buffer until it holds
 * a full 64-byte block and passes each full block to Transform, which mixes it into the four state
 * words. Final pads the message, adds its bit length, writes the state out least significant byte
 * first, and wipes the context.
 */
#include "digest/md5.h"

#include <cstddef>
#include <cstring>

// The context and steps of the RFC 1321 reference code (MD5Init, MD5Update,
// MD5Final, MD5Transform), kept in its shape so it can be read against it.

namespace {

using TWord = std::uint32_t;

struct TMd5Context {
  TWord state[4];           // A, B, C, D
  // count[1] takes the carry from count[0], so the two words together hold the bit count.
  TWord count[2];           // number of input bits, modulo 2^64: low word, high word
  std::uint8_t buffer[64];  // input not yet compressed
};

// Overwrites `size` bytes with zeros through a volatile pointer, so the
// compiler cannot drop the stores as dead even when the memory is released
// right after.
void SecureZero(void* memory, std::size_t size) {
  // Each store goes through a volatile pointer, so the compiler keeps all of them.
  volatile std::uint8_t* bytes = static_cast<volatile std::uint8_t*>(memory);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

// Where a bit of x is set F takes the bit of y, else the bit of z.
constexpr TWord F(TWord x, TWord y, TWord z) { return (x & y) | (~x & z); }
// Where a bit of z is set G takes the bit of x, else the bit of y.
constexpr TWord G(TWord x, TWord y, TWord z) { return (x & z) | (y & ~z); }
constexpr TWord H(TWord x, TWord y, TWord z) { return x ^ y ^ z; }
constexpr TWord I(TWord x, TWord y, TWord z) { return y ^ (x | ~z); }

// `n` must be 1 to 31, since a shift by 32 is undefined; every step here uses 4 to 23.
constexpr TWord RotateLeft(TWord x, int n) { return (x << n) | (x >> (32 - n)); }

// One step of a round: a = b + ((a + f(b,c,d) + x + ac) <<< s)
template <TWord (*Function)(TWord, TWord, TWord)>
void Step(TWord& a, TWord b, TWord c, TWord d, TWord x, int s, TWord ac) {
  // Arithmetic is unsigned and 32-bit, so every sum wraps modulo 2^32.
  a += Function(b, c, d) + x + ac;
  a = RotateLeft(a, s) + b;
}

// Message words are read least significant byte first.
void Decode(TWord* output, const std::uint8_t* input, std::size_t length) {
  // `length` must be a multiple of 4: each word takes 4 input bytes, and bytes 01 02 03 04 give
  // the word 0x04030201.
  for (std::size_t i = 0, j = 0; j < length; ++i, j += 4) {
    output[i] = static_cast<TWord>(input[j]) | (static_cast<TWord>(input[j + 1]) << 8) |
                (static_cast<TWord>(input[j + 2]) << 16) | (static_cast<TWord>(input[j + 3]) << 24);
  }
}

// The inverse of Decode: each word is written as 4 bytes, least significant first.
void Encode(std::uint8_t* output, const TWord* input, std::size_t length) {
  for (std::size_t i = 0, j = 0; j < length; ++i, j += 4) {
    output[j] = static_cast<std::uint8_t>(input[i] & 0xff);
    output[j + 1] = static_cast<std::uint8_t>((input[i] >> 8) & 0xff);
    output[j + 2] = static_cast<std::uint8_t>((input[i] >> 16) & 0xff);
    output[j + 3] = static_cast<std::uint8_t>((input[i] >> 24) & 0xff);
  }
}

// The compression function over one 64-byte block.
void Transform(TWord state[4], const std::uint8_t block[64]) {
  // The block is mixed into copies of the state, and the state itself is changed only by the
  // additions at the end.
  TWord a = state[0], b = state[1], c = state[2], d = state[3];
  TWord x[16];
  Decode(x, block, 64);

  // Round 1
  Step<F>(a, b, c, d, x[0], 7, 0xd76aa478);
  // The four words rotate roles at each step, so each one is updated once in every group of four
  // steps.
  Step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
  Step<F>(c, d, a, b, x[2], 17, 0x242070db);
  Step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
  Step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);
  Step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
  Step<F>(c, d, a, b, x[6], 17, 0xa8304613);
  Step<F>(b, c, d, a, x[7], 22, 0xfd469501);
  Step<F>(a, b, c, d, x[8], 7, 0x698098d8);
  Step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
  Step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
  Step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
  Step<F>(a, b, c, d, x[12], 7, 0x6b901122);
  Step<F>(d, a, b, c, x[13], 12, 0xfd987193);
  Step<F>(c, d, a, b, x[14], 17, 0xa679438e);
  Step<F>(b, c, d, a, x[15], 22, 0x49b40821);

  // Round 2
  Step<G>(a, b, c, d, x[1], 5, 0xf61e2562);
  Step<G>(d, a, b, c, x[6], 9, 0xc040b340);
  Step<G>(c, d, a, b, x[11], 14, 0x265e5a51);
  Step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
  Step<G>(a, b, c, d, x[5], 5, 0xd62f105d);
  Step<G>(d, a, b, c, x[10], 9, 0x02441453);
  Step<G>(c, d, a, b, x[15], 14, 0xd8a1e681);
  Step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
  Step<G>(a, b, c, d, x[9], 5, 0x21e1cde6);
  Step<G>(d, a, b, c, x[14], 9, 0xc33707d6);
  Step<G>(c, d, a, b, x[3], 14, 0xf4d50d87);
  Step<G>(b, c, d, a, x[8], 20, 0x455a14ed);
  Step<G>(a, b, c, d, x[13], 5, 0xa9e3e905);
  Step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8);
  Step<G>(c, d, a, b, x[7], 14, 0x676f02d9);
  Step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

  // Round 3
  Step<H>(a, b, c, d, x[5], 4, 0xfffa3942);
  Step<H>(d, a, b, c, x[8], 11, 0x8771f681);
  Step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
  Step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
  Step<H>(a, b, c, d, x[1], 4, 0xa4beea44);
  Step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
  Step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);
  Step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
  Step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);
  Step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
  Step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);
  Step<H>(b, c, d, a, x[6], 23, 0x04881d05);
  Step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);
  Step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
  Step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
  Step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);

  // Round 4
  Step<I>(a, b, c, d, x[0], 6, 0xf4292244);
  Step<I>(d, a, b, c, x[7], 10, 0x432aff97);
  Step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
  Step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
  Step<I>(a, b, c, d, x[12], 6, 0x655b59c3);
  Step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
  Step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
  Step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
  Step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);
  Step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
  Step<I>(c, d, a, b, x[6], 15, 0xa3014314);
  Step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
  Step<I>(a, b, c, d, x[4], 6, 0xf7537e82);
  Step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
  Step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
  Step<I>(b, c, d, a, x[9], 21, 0xeb86d391);

  // Adding the mixed values to the old state words completes the block.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;

  // The block copy may hold secrets (passwords are digested): clear it.
  SecureZero(x, sizeof x);
}

void Init(TMd5Context& context) {
  context.count[0] = context.count[1] = 0;
  context.state[0] = 0x67452301;
  context.state[1] = 0xefcdab89;
  context.state[2] = 0x98badcfe;
  context.state[3] = 0x10325476;
}

void Update(TMd5Context& context, const std::uint8_t* input, std::size_t length) {
  // The number of bytes already held in the buffer is the bit count divided by 8, modulo 64.
  std::size_t index = (context.count[0] >> 3) & 0x3F;

  // The bit count is kept modulo 2^64 in two words, low word first.
  const std::uint64_t bits = static_cast<std::uint64_t>(length) << 3;
  const TWord low = static_cast<TWord>(bits);
  context.count[0] += low;
  // A sum below what was added means count[0] wrapped: e.g. 0xFFFFFFF8 plus 0x10 gives 0x8, so
  // count[1] takes a carry.
  if (context.count[0] < low) ++context.count[1];
  context.count[1] += static_cast<TWord>(bits >> 32);

  // Example: with 60 bytes held and 10 more given, partLength is 4. Those 4 bytes fill the buffer,
  // which is compressed; no full block follows, so the last 6 bytes go to buffer position 0.
  const std::size_t partLength = 64 - index;
  std::size_t i = 0;
  if (length >= partLength) {
    std::memcpy(&context.buffer[index], input, partLength);
    Transform(context.state, context.buffer);
    // Full blocks are compressed straight from the input without going through the buffer.
    for (i = partLength; i + 63 < length; i += 64) Transform(context.state, &input[i]);
    index = 0;
  }
  // Whatever is left, fewer than 64 bytes, waits in the buffer for the next call.
  if (length > i) std::memcpy(&context.buffer[index], &input[i], length - i);
}

void Final(TDigest& digest, TMd5Context& context) {
  static const std::uint8_t kPadding[64] = {0x80};
  std::uint8_t bits[8];
  // The length is encoded before padding, because the padding's own Update calls raise the count.
  Encode(bits, context.count, 8);

  // Pad out to 56 mod 64, then append the length.
  const std::size_t index = (context.count[0] >> 3) & 0x3f;
  // Example: with 56 bytes held the padding is 64 bytes, since 120 - 56 = 64; with none held it is
  // 56. Either way the 8 length bytes then fill the block exactly.
  const std::size_t padLength = (index < 56) ? (56 - index) : (120 - index);
  Update(context, kPadding, padLength);
  Update(context, bits, 8);

  // Only the state goes into the digest; the buffer is empty after the padding and the length.
  Encode(digest.data(), context.state, 16);
  // The whole context is wiped, count and buffer included, before it goes out of scope.
  SecureZero(&context, sizeof context);
}

}  // namespace

TDigest DigestOfText(std::string_view text) {
  TMd5Context context;
  Init(context);
  // Each byte of the text is fed in as it is; there is no encoding or terminator.
  Update(context, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  TDigest digest{};
  Final(digest, context);
  return digest;
}

std::string DigestToHex(const TDigest& digest) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (const std::uint8_t byte : digest) {
    // The high nibble comes first, so the byte 0x0f becomes "0F".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0f];
  }
  return hex;
}
