#include "convert/attachment_names.h"

#include "convert/text_utils.h"
#include "digest/sha1.h"

namespace {

// The longest file name that Linux file systems take, in bytes.
constexpr std::size_t kMaxNameBytes = 255;
// An extension longer than this is no extension worth keeping whole when a
// name must be cut.
constexpr std::size_t kKeptExtensionBytes = 16;

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool FitsEitherLayout(const std::string& name) {
  return PercentQuoted(name, false).size() <= kMaxNameBytes &&
         HashedFileName(name).size() <= kMaxNameBytes;
}

// The extension as people see it: from the last "." that is not the first
// character; empty when there is none.
std::size_t ExtensionStart(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name.size() : dot;
}

// Drops the last UTF-8 character of `text`.
void DropLastCharacter(std::string& text) {
  while (!text.empty()) {
    const unsigned char last = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((last & 0xC0) != 0x80) return;  // the lead byte of the character is gone
  }
}

// stem + suffix + extension, the stem cut character by character until the
// whole fits (an extension too long to keep is cut with the stem).
std::string FittedName(std::string stem, const std::string& suffix, std::string extension) {
  if (extension.size() > kKeptExtensionBytes) {
    stem += extension;
    extension.clear();
  }
  std::string name = stem + suffix + extension;
  while (!FitsEitherLayout(name) && !stem.empty()) {
    DropLastCharacter(stem);
    name = stem + suffix + extension;
  }
  return name;
}

}  // namespace

std::string PercentQuoted(std::string_view text, bool keepSlashes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string quoted;
  quoted.reserve(text.size());
  for (const char c : text) {
    if (IsAsciiAlnum(c) || c == '_' || c == '.' || c == '-' || c == '~' ||
        (keepSlashes && c == '/')) {
      quoted += c;
    } else {
      const unsigned char byte = static_cast<unsigned char>(c);
      quoted += '%';
      quoted += kDigits[byte >> 4];
      quoted += kDigits[byte & 0x0f];
    }
  }
  return quoted;
}

std::string HashedFileName(std::string_view filename) {
  // Trac's extension: a final "." followed by letters and digits only.
  std::size_t start = filename.size();
  while (start > 0 && IsAsciiAlnum(filename[start - 1])) --start;
  const bool hasExtension = start > 0 && start < filename.size() && filename[start - 1] == '.';
  const std::string hash = Sha1Hex(filename);
  return hasExtension ? hash + std::string(filename.substr(start - 1)) : hash;
}

std::vector<std::string> AttachmentTreeTop(bool hashedLayout) {
  if (hashedLayout) return {"files", "attachments"};
  return {"attachments"};
}

TAttachmentPlace AttachmentPlace(bool hashedLayout, const std::string& parentType,
                                 const std::string& parentId, const std::string& filename) {
  TAttachmentPlace place;
  if (hashedLayout) {
    const std::string hash = Sha1Hex(parentId);
    place.folders = AttachmentTreeTop(true);
    place.folders.insert(place.folders.end(), {parentType, hash.substr(0, 3), hash});
    place.file = HashedFileName(filename);
    return place;
  }
  place.folders = AttachmentTreeTop(false);
  place.folders.push_back(parentType);
  // A sub-page's id holds "/", and Trac keeps the parts as folders. An id
  // with an empty, "." or ".." part names no page Trac serves; quoted whole,
  // slashes and dots included, it stays one folder inside the tree.
  std::vector<std::string> parts;
  bool harmless = !parentId.empty();
  for (std::size_t start = 0;;) {
    const std::size_t slash = parentId.find('/', start);
    const std::string part = parentId.substr(start, slash - start);
    harmless = harmless && !part.empty() && part != "." && part != "..";
    parts.push_back(PercentQuoted(part, false));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (harmless) {
    place.folders.insert(place.folders.end(), parts.begin(), parts.end());
  } else {
    std::string whole;
    for (const char c : parentId) {
      whole += c == '.' ? std::string("%2E") : PercentQuoted(std::string_view(&c, 1), false);
    }
    place.folders.push_back(whole.empty() ? "%00" : whole);
  }
  place.file = PercentQuoted(filename, false);
  return place;
}

std::string HarmlessFileName(std::string_view name) {
  const std::size_t separator = name.find_last_of("/\\");
  if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
  std::string harmless = SingleLineName(name);
  if (!harmless.empty() && harmless[0] == '.') harmless[0] = '_';
  if (harmless.empty()) harmless = "attachment";
  const std::size_t extension = ExtensionStart(harmless);
  return FittedName(harmless.substr(0, extension), "", harmless.substr(extension));
}

std::string NumberedFileName(const std::string& name, int number) {
  const std::size_t extension = ExtensionStart(name);
  return FittedName(name.substr(0, extension), " (" + std::to_string(number) + ")",
                    name.substr(extension));
}
