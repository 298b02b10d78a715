// Attachments through "tracport convert": rows in Trac's attachment table and
// files with the exact bytes, in the layout of the target's Trac, into a Trac
// environment (--env) or beside the side files (--target); the environment
// checked before anything is opened.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "convert/attachment_names.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using TRows = std::vector<std::vector<std::string>>;

std::string AttachmentHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0x0f];
  }
  return hex;
}

// Beside the example project's attachments: a file larger than the pieces it
// is copied in, an empty content and a number as content, a second
// ".htaccess" on one page and one file that names no parent.
const char* const kAttachmentAdditions = R"sql(
  INSERT INTO attachment VALUES (7, 5, 0, 1200390000, 'tomas', 'application/octet-stream',
    'feed-dump.bin', 'Three megabytes of feed', randomblob(3 * 1024 * 1024 + 5));
  INSERT INTO attachment VALUES (8, 5, 0, 1200390001, 'tomas', 'text/plain', 'empty.txt',
    'Nothing in it', NULL);
  INSERT INTO attachment VALUES (9, 5, 0, 1200390002, 'tomas', 'text/plain', 'number.txt',
    'A number', 42);
  INSERT INTO attachment VALUES (10, 'WikiStart', 0, 1200390003, 'setup', 'text/plain',
    '.htaccess', 'Hidden', 'deny');
  INSERT INTO attachment VALUES (11, 'WikiStart', 0, 1200390004, 'setup', 'text/plain',
    '.htaccess', 'Hidden again', 'allow');
  INSERT INTO attachment VALUES (12, '', 0, 1200390005, 'setup', 'text/plain', 'orphan.txt',
    'No parent', 'x');
)sql";

// What Trac should hold of each source row that has a parent, in source order.
struct TExpected {
  int atn;
  const char* type;
  const char* id;
  const char* filename;
};
const TExpected kExpectedAttachments[] = {
    {1, "ticket", "1", "crash.log"},
    {2, "ticket", "1", "crash (2).log"},
    {3, "ticket", "2", "schéma.png"},  // Latin-1 in the source
    {4, "ticket", "3", "Prüfbericht_潮位.pdf"},
    {5, "ticket", "4", "retries.csv"},
    {6, "wiki", "MountingTheGauge", "bracket.txt"},
    {7, "ticket", "5", "feed-dump.bin"},
    {8, "ticket", "5", "empty.txt"},
    {9, "ticket", "5", "number.txt"},
    {10, "wiki", "WikiStart", "_htaccess"},
    {11, "wiki", "WikiStart", "_htaccess (2)"},
};

// A project folder, the run's current directory: devel.db (the example
// project with the additions), a password file, and a Trac target: a bare
// trac.db or an environment as initenv lays it out (VERSION, db/trac.db).
class TAttachmentProject {
 public:
  TAttachmentProject(const std::string& tracLine, bool asEnvironment, bool withAttachments = true)
      : asEnvironment_(asEnvironment) {
    std::string sql = ReadFile(std::string(TRACPORT_EXAMPLE_DIR) + "/devel.sql");
    if (withAttachments) {
      sql += kAttachmentAdditions;
    } else {
      sql += "DROP TABLE attachment;";
    }
    ExecSql(dir.File("devel.db"), sql);
    WriteFile(dir.File("pw"), "tide\n");
    if (asEnvironment) {
      fs::create_directories(dir.File("env/db"));
      WriteFile(dir.File("env/VERSION"), "Trac Environment Version 1\n");
    }
    BuildTracFixture(target(), tracLine);
  }

  std::string target() const {
    return asEnvironment_ ? dir.File("env/db/trac.db") : dir.File("trac.db");
  }
  // Where the attachment tree goes, and how the log names it (the current
  // directory without --env).
  std::string root() const { return asEnvironment_ ? dir.File("env") : dir.path(); }
  std::string shownRoot() const { return asEnvironment_ ? dir.File("env") : "."; }

  TProcessResult Convert(std::vector<std::string> more = {}) const {
    std::vector<std::string> args = {"convert", "--source", dir.File("devel.db"), "--password-file",
                                     dir.File("pw")};
    if (asEnvironment_) {
      args.insert(args.end(), {"--env", dir.File("env")});
    } else {
      args.insert(args.end(), {"--target", target()});
    }
    args.insert(args.end(), more.begin(), more.end());
    return RunTracport(args, "", dir.path());
  }

  TTempDir dir;

 private:
  bool asEnvironment_;
};

struct TLayoutCase {
  const char* name;
  const char* tracLine;
  bool asEnvironment;
  bool hashed;
  long long timeScale;
};

void PrintTo(const TLayoutCase& c, std::ostream* out) { *out << c.name; }

class ConvertAttachments : public ::testing::TestWithParam<TLayoutCase> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Layouts, ConvertAttachments,
                         ::testing::Values(TLayoutCase{"Trac011Target", "0.11", false, false, 1},
                                           TLayoutCase{"Trac011Env", "0.11", true, false, 1},
                                           TLayoutCase{"Trac16Target", "1.6", false, true, 1000000},
                                           TLayoutCase{"Trac16Env", "1.6", true, true, 1000000}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// Every row with a parent becomes one row and one file with the exact bytes,
// names decoded and made distinct; a second run replaces both.
TEST_P(ConvertAttachments, RowsAndFilesWithTheExactBytes) {
  const TLayoutCase& c = GetParam();
  const TAttachmentProject project(c.tracLine, c.asEnvironment);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const TProcessResult result = project.Convert({"--verbose"});
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
    EXPECT_TRUE(
        Contains(result.out, "attachment 'orphan.txt' belongs to no ticket or page: left out\n"));
    EXPECT_TRUE(Contains(result.out,
                         "attachment renamed, ticket 1: crash.log -> crash (2).log\n"
                         "attachment renamed, ticket 4: C:\\Messungen\\retries.csv -> retries.csv\n"
                         "attachment renamed, wiki page WikiStart: .htaccess -> _htaccess\n"
                         "attachment renamed, wiki page WikiStart: .htaccess -> _htaccess (2)\n"));
    EXPECT_TRUE(Contains(result.out, "Attachments: 12 read, 11 written, their files under " +
                                         project.shownRoot() +
                                         (c.hashed ? "/files/attachments\n" : "/attachments\n")));
    EXPECT_TRUE(Contains(result.out, "  11 attachment files under " + project.root() +
                                         (c.hashed ? "/files/attachments\n" : "/attachments\n")));
    EXPECT_TRUE(Contains(result.out, "  of these numbered, their name being taken: 2\n"));

    const TRows rows = QueryRows(project.target(),
                                 "SELECT type, id, filename, size, time, description, author "
                                 "FROM attachment ORDER BY rowid;");
    ASSERT_EQ(rows.size(), std::size(kExpectedAttachments));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const TExpected& e = kExpectedAttachments[i];
      SCOPED_TRACE(e.filename);
      const TRows source =
          QueryRows(project.dir.File("devel.db"),
                    "SELECT hex(CAST(content AS BLOB)), date, description, user FROM attachment "
                    "WHERE atn = " +
                        std::to_string(e.atn) + ";");
      const std::string& hex = source.at(0).at(0) == "NULL" ? "" : source.at(0).at(0);
      EXPECT_EQ(rows[i],
                (std::vector<std::string>{e.type, e.id, e.filename, std::to_string(hex.size() / 2),
                                          std::to_string(std::stoll(source[0][1]) * c.timeScale),
                                          source[0][2], source[0][3]}));
      const TAttachmentPlace place = AttachmentPlace(c.hashed, e.type, e.id, e.filename);
      std::string path = project.root();
      for (const std::string& folder : place.folders) path += "/" + folder;
      path += "/" + place.file;
      EXPECT_EQ(AttachmentHex(ReadFile(path)), hex);
    }
  }
  // Where Trac's own code puts the first one (computed with Python's hashlib).
  EXPECT_TRUE(
      fs::exists(project.root() + (c.hashed ? "/files/attachments/ticket/356/"
                                              "356a192b7913b04c54574d18c28d46e6395428ab/"
                                              "a8cc07399deca4f3c91e7e558fb1017d046b9556.log"
                                            : "/attachments/ticket/1/crash%20%282%29.log")));
}

// An older CVSTrac has no attachment table: said in the log, and the run
// completes without attachment files.
TEST(ConvertAttachmentsSource, WithoutAnAttachmentTable) {
  const TAttachmentProject project("1.6", true, false);
  const TProcessResult result = project.Convert();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Contains(result.out, "attachment input table not found\n"));
  EXPECT_TRUE(Contains(result.out,
                       "\nAttachments: none, the source has no attachment table (an older "
                       "CVSTrac)\n"));
  EXPECT_FALSE(fs::exists(project.dir.File("env/files")));
  EXPECT_EQ(QueryRows(project.target(), "SELECT count(*) FROM attachment;")[0][0], "0");
}

// A dry run reads every attachment and writes no file anywhere: the
// environment and the current directory keep what they held.
TEST(ConvertAttachmentsSource, DryRunWritesNoFile) {
  const TAttachmentProject project("1.6", true);
  auto listing = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(project.dir.path())) {
      if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path().string());
    }
    return files;
  };
  const auto before = listing();
  const TProcessResult result = project.Convert({"--dry-run"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Contains(result.out, "Attachments: 12 read, 11 written, their files under " +
                                       project.root() + "/files/attachments\n"));
  EXPECT_TRUE(Contains(result.err, "  attachments renamed: 4\n"));
  EXPECT_EQ(listing(), before);
}

// A link planted where the tree goes stops the run before the target changes.
TEST(ConvertAttachmentsSource, LinkInTheTreeIsRefusedBeforeAnythingChanges) {
  const TAttachmentProject project("1.6", true);
  TTempDir elsewhere;
  fs::create_directories(project.dir.File("env/files"));
  fs::create_directory_symlink(elsewhere.path(), project.dir.File("env/files/attachments"));
  const std::string before = ReadFile(project.target());
  const TProcessResult result = project.Convert();
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(Contains(result.err, "exists as a symbolic link, not as a folder")) << result.err;
  EXPECT_EQ(ReadFile(project.target()), before);
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

// --env takes only what initenv makes; anything else is refused before
// anything is opened (exit 2), and nothing is created.
TEST(ConvertAttachmentsSource, EnvironmentIsCheckedFirst) {
  struct TCase {
    const char* name;
    std::function<void(const TTempDir&)> lay;
    std::vector<std::string> extra;
    const char* message;
  };
  const std::vector<TCase> cases = {
      {"missing", [](const TTempDir&) {}, {}, "No such file or directory"},
      {"a file", [](const TTempDir& d) { WriteFile(d.File("env"), "x"); }, {}, "not a folder"},
      {"no VERSION",
       [](const TTempDir& d) {
         fs::create_directories(d.File("env/db"));
         BuildTracFixture(d.File("env/db/trac.db"), "1.6");
       },
       {},
       "its VERSION file: No such file or directory"},
      {"another VERSION",
       [](const TTempDir& d) {
         fs::create_directories(d.File("env/db"));
         WriteFile(d.File("env/VERSION"), "Something else 2\n");
       },
       {},
       "its VERSION file does not say \"Trac Environment Version 1\""},
      {"no db/trac.db",
       [](const TTempDir& d) {
         fs::create_directories(d.File("env/db"));
         WriteFile(d.File("env/VERSION"), "Trac Environment Version 1\n");
       },
       {},
       "with a SQLite database: db/trac.db: No such file or directory"},
      {"with --target",
       [](const TTempDir& d) {
         fs::create_directories(d.File("env/db"));
         WriteFile(d.File("env/VERSION"), "Trac Environment Version 1\n");
         BuildTracFixture(d.File("env/db/trac.db"), "1.6");
         BuildTracFixture(d.File("trac.db"), "1.6");
       },
       {"--target", "trac.db"},
       "--env and --target both name the Trac database: give one"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    ExecSql(dir.File("devel.db"), ReadFile(std::string(TRACPORT_EXAMPLE_DIR) + "/devel.sql"));
    WriteFile(dir.File("pw"), "tide\n");
    c.lay(dir);
    std::vector<std::string> args = {"convert",           "--env",        dir.File("env"),
                                     "--password-file",   dir.File("pw"), "--source",
                                     dir.File("devel.db")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const TProcessResult result = RunTracport(args, "", dir.path());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(dir.File("passwd")));
    EXPECT_FALSE(fs::exists(dir.File("env/files")));
  }
}
