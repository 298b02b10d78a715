#pragma once

#include <string>
#include <string_view>
#include <vector>

// Where Trac keeps the file of an attachment, and the names the conversion
// gives attachments so that Trac can store, list and serve them.
//
// Trac finds an attachment's file by its parent and file name alone, in one
// of two layouts (trac/attachment.py and the upgrade to database version 28):
// - hashed (database version 28 and later):
//     files/attachments/TYPE/H[0:3]/H/SHA1(FILENAME)EXT
//   H being the SHA-1 of the parent id's UTF-8 and EXT the file name's last
//   ".letters-or-digits" suffix;
// - quoted (before 28), which Trac's upgrade moves into the hashed layout:
//     attachments/TYPE/QUOTE(ID)/QUOTE(FILENAME)
//   QUOTE being Python's urllib quote: bytes other than letters, digits and
//   "_.-~" (and "/" in the id, for sub-pages) as %XX.

// A file's place below the attachment tree's root: the folders from the
// root down, then the file's own name.
struct TAttachmentPlace {
  std::vector<std::string> folders;
  std::string file;
};

// The folders at the top of the layout: {"files", "attachments"} or
// {"attachments"}.
std::vector<std::string> AttachmentTreeTop(bool hashedLayout);

TAttachmentPlace AttachmentPlace(bool hashedLayout, const std::string& parentType,
                                 const std::string& parentId, const std::string& filename);

// `text` as Python's urllib.parse.quote(text, safe) writes it, with `safe`
// "/" when `keepSlashes`, else "".
std::string PercentQuoted(std::string_view text, bool keepSlashes);

// The hashed layout's file name: SHA-1 of `filename` and its extension.
std::string HashedFileName(std::string_view filename);

// `name` (UTF-8) as an attachment's file name: only what follows its last
// "/" or "\" (a browser may have sent the whole path, as Trac too keeps only
// the last part), control characters as spaces and no blanks at either end,
// a leading "." as "_" (no hidden file, no "." or ".."), "attachment" for an
// empty name, and short enough for either layout's name of it to fit the
// file system's 255 bytes (cut at a character before the extension).
std::string HarmlessFileName(std::string_view name);

// The `number`th name for attachments of one parent that share `name`, as
// people number copies: "notes (2).txt", "README (3)"; fits like
// HarmlessFileName.
std::string NumberedFileName(const std::string& name, int number);
