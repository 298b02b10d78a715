#include "convert/attachment_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/conversion_error.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Gives `bytes` in pieces of at most `piece` bytes.
TByteReader PiecewiseReader(const std::string& bytes, std::size_t piece = 7) {
  auto offset = std::make_shared<std::size_t>(0);
  return [bytes, piece, offset](char* buffer, std::size_t capacity) {
    const std::size_t n = std::min({capacity, piece, bytes.size() - *offset});
    bytes.copy(buffer, n, *offset);
    *offset += n;
    return n;
  };
}

const TAttachmentPlace kTicketPlace{{"files", "attachments", "ticket", "356", "hash"}, "name.log"};

// Every entry below `root`, relative, sorted: shows what a write left behind.
std::vector<std::string> TreeEntries(const std::string& root) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    entries.push_back(fs::relative(entry.path(), root).string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace

// Bytes of every value (zero bytes, a size above the buffer) arrive whole;
// a file already at the name is replaced, not written through.
TEST(AttachmentTree, WritesTheExactBytesAndReplacesTheFileThere) {
  TTempDir dir;
  std::string bytes(600 * 1024 + 3, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  TAttachmentTree tree(dir.path(), TAttachmentTree::TMode::Write);
  EXPECT_EQ(tree.Write(kTicketPlace, PiecewiseReader(bytes, 100000)), bytes.size());
  const std::string path = dir.File("files/attachments/ticket/356/hash/name.log");
  EXPECT_EQ(ReadFile(path), bytes);

  // A second name for the old content (a hard link) keeps it: the name gets
  // a new file.
  fs::create_hard_link(path, dir.File("kept"));
  EXPECT_EQ(tree.Write(kTicketPlace, PiecewiseReader("new")), 3u);
  tree.Sync();
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(ReadFile(dir.File("kept")), bytes);
}

TEST(AttachmentTree, LinksInTheTreeAreRefused) {
  TTempDir dir, elsewhere;
  // A link among the folders on the way, and a link as the file's name.
  fs::create_directories(dir.File("files"));
  fs::create_directory_symlink(elsewhere.path(), dir.File("files/attachments"));
  TAttachmentTree tree(dir.path(), TAttachmentTree::TMode::Write);
  EXPECT_THROW(tree.Write(kTicketPlace, PiecewiseReader("x")), EInOutError);
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  EXPECT_NE(FailureOf<EInOutError>([&] {
              RequireAttachmentFolders(dir.path(), {"files", "attachments"});
            }),
            "");
  EXPECT_EQ(FailureOf<EInOutError>([&] {
              RequireAttachmentFolders(dir.path(), {"attachments", "ticket"});
            }),
            "");

  TTempDir other;
  fs::create_directories(other.File("a"));
  fs::create_symlink(elsewhere.File("target"), other.File("a/name"));
  TAttachmentTree second(other.path(), TAttachmentTree::TMode::Write);
  second.Write({{"a"}, "name"}, PiecewiseReader("bytes"));
  EXPECT_FALSE(fs::exists(elsewhere.File("target")));
  EXPECT_FALSE(fs::is_symlink(other.File("a/name")));
  EXPECT_EQ(ReadFile(other.File("a/name")), "bytes");
}

// A read that fails halfway leaves neither the file nor its temporary.
TEST(AttachmentTree, AFailedReadLeavesNothing) {
  TTempDir dir;
  TAttachmentTree tree(dir.path(), TAttachmentTree::TMode::Write);
  int calls = 0;
  const TByteReader failing = [&](char* buffer, std::size_t) -> std::size_t {
    if (++calls > 1) throw std::runtime_error("the source broke");
    buffer[0] = 'x';
    return 1;
  };
  EXPECT_THROW(tree.Write(kTicketPlace, failing), std::runtime_error);
  EXPECT_EQ(TreeEntries(dir.path()),
            (std::vector<std::string>{"files", "files/attachments", "files/attachments/ticket",
                                      "files/attachments/ticket/356",
                                      "files/attachments/ticket/356/hash"}));
}

TEST(AttachmentTree, DiscardingReadsEverythingAndWritesNothing) {
  TTempDir dir;
  TAttachmentTree tree(dir.path(), TAttachmentTree::TMode::Discard);
  EXPECT_EQ(tree.Write(kTicketPlace, PiecewiseReader(std::string(1000, 'a'))), 1000u);
  tree.Sync();
  EXPECT_TRUE(fs::is_empty(dir.path()));
}
