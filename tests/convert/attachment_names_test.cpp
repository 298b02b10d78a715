#include "convert/attachment_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string PlacePath(const TAttachmentPlace& place) {
  std::string path;
  for (const std::string& folder : place.folders) path += folder + "/";
  return path + place.file;
}

// UTF-8 bytes of the file system's limit in names.
constexpr std::size_t kMaxName = 255;

}  // namespace

// The two layouts as Trac computes them (values from Python's hashlib and
// urllib.parse.quote, as trac/attachment.py and the upgrade use them).
TEST(AttachmentNames, PlacesMatchTracsLayouts) {
  struct TCase {
    bool hashed;
    const char* type;
    const char* id;
    const char* filename;
    const char* path;
  };
  const TCase cases[] = {
      {true, "ticket", "1", "crash.log",
       "files/attachments/ticket/356/356a192b7913b04c54574d18c28d46e6395428ab/"
       "a8cc07399deca4f3c91e7e558fb1017d046b9556.log"},
      {true, "wiki", "WikiStart", "Prüfbericht_潮位.pdf",
       "files/attachments/wiki/f09/f0955265d583361233790e2a4da795373c345a9f/"
       "4ac4d6985a38cb2cb11b9d728fe9526ee01765ea.pdf"},
      // Only a last suffix of letters and digits is an extension.
      {true, "ticket", "1", "archive.tar.gz",
       "files/attachments/ticket/356/356a192b7913b04c54574d18c28d46e6395428ab/"
       "cbeaef396b1f62c139da6888e5509dd502709969.gz"},
      {true, "ticket", "1", "a.b-c",
       "files/attachments/ticket/356/356a192b7913b04c54574d18c28d46e6395428ab/"
       "b160a1633bffea2f72995262354feb6573a723e2"},
      {true, "ticket", "1", "x.",
       "files/attachments/ticket/356/356a192b7913b04c54574d18c28d46e6395428ab/"
       "914ba315ca7f986222fef0a7c8eaa21a3a4f7cc1"},
      {false, "ticket", "1", "schéma de montage (v2).png",
       "attachments/ticket/1/sch%C3%A9ma%20de%20montage%20%28v2%29.png"},
      {false, "wiki", "WikiStart", "100%", "attachments/wiki/WikiStart/100%25"},
      {false, "wiki", "Parent/Child", "b~c_d.e-f", "attachments/wiki/Parent/Child/b~c_d.e-f"},
      // An id whose parts would leave the folder stays one folder, dots quoted.
      {false, "wiki", "../../etc", "x", "attachments/wiki/%2E%2E%2F%2E%2E%2Fetc/x"},
      {false, "wiki", "/abs", "x", "attachments/wiki/%2Fabs/x"},
      {false, "wiki", "..", "x", "attachments/wiki/%2E%2E/x"},
      {false, "wiki", "a//b", "x", "attachments/wiki/a%2F%2Fb/x"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.filename);
    EXPECT_EQ(PlacePath(AttachmentPlace(c.hashed, c.type, c.id, c.filename)), c.path);
  }
}

TEST(AttachmentNames, HarmlessFileNames) {
  struct TCase {
    const char* name;
    const char* harmless;
  };
  const TCase cases[] = {
      {"crash.log", "crash.log"},
      {"Prüfbericht_潮位.pdf", "Prüfbericht_潮位.pdf"},
      // The path a browser sent: only the last part is the name.
      {"C:\\Messungen\\retries.csv", "retries.csv"},
      {"../../etc/passwd", "passwd"},
      {"logs/", "attachment"},
      // No hidden file, no "." or "..".
      {".htaccess", "_htaccess"},
      {"..", "_."},
      {".", "_"},
      // Control characters become blanks; blanks at the ends go.
      {"  two\nlines\t.txt ", "two lines .txt"},
      {"bell\x07\xc2\x85.txt", "bell  .txt"},
      {"", "attachment"},
      {" \t ", "attachment"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HarmlessFileName(c.name), c.harmless);
  }
}

// A long name in a script of three UTF-8 bytes a character quotes to nine
// bytes a character: it is cut at a character, before its extension, so
// that both layouts' names of it fit; numbering keeps it fitting.
TEST(AttachmentNames, LongNamesAreCutToFitEitherLayout) {
  std::string longName;
  for (int i = 0; i < 40; ++i) longName += "潮位";
  longName += ".pdf";
  const std::string cut = HarmlessFileName(longName);
  EXPECT_TRUE(cut.ends_with("潮位.pdf") || cut.ends_with("潮.pdf")) << cut;
  EXPECT_LE(PercentQuoted(cut, false).size(), kMaxName);
  EXPECT_GT(PercentQuoted(cut, false).size(), kMaxName - 9);  // no more than needed

  const std::string numbered = NumberedFileName(cut, 12);
  EXPECT_TRUE(numbered.ends_with(" (12).pdf")) << numbered;
  EXPECT_LE(PercentQuoted(numbered, false).size(), kMaxName);

  // An "extension" too long to keep is cut with the rest.
  const std::string longExtension = "a." + std::string(300, 'x');
  EXPECT_LE(HashedFileName(HarmlessFileName(longExtension)).size(), kMaxName);
  EXPECT_LE(HashedFileName(NumberedFileName(HarmlessFileName(longExtension), 2)).size(), kMaxName);
}

TEST(AttachmentNames, NumberedNamesKeepTheExtension) {
  EXPECT_EQ(NumberedFileName("crash.log", 2), "crash (2).log");
  EXPECT_EQ(NumberedFileName("archive.tar.gz", 3), "archive.tar (3).gz");
  EXPECT_EQ(NumberedFileName("README", 2), "README (2)");
  EXPECT_EQ(NumberedFileName("_htaccess", 2), "_htaccess (2)");
}
