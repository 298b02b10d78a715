#include "convert/source_texts_apart.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/sqlite_database.h"

namespace {

struct TApartCase {
  const char* what;
  std::vector<const char*> setup;  // creates table t with columns name and note
  bool apart;                      // whether note can be read apart from the rows
};

// Rows of every kind a note may hold: UTF-8 text, Windows-1252 text, a
// blob with a zero byte, NULL, numbers and an empty text.
const char* const kRows =
    "INSERT INTO t (name, note) VALUES ('a', 'caf' || char(233)), ('b', CAST(X'6E61EF7665' AS "
    "TEXT)), ('c', X'41FF0042'), ('d', NULL), ('e', 42), ('f', 2.5), ('g', '');";

const TApartCase kApartCases[] = {
    {"a plain table", {"CREATE TABLE t (name TEXT, note TEXT);"}, true},
    {"an integer key", {"CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, note TEXT);"}, true},
    {"a column named rowid", {"CREATE TABLE t (rowid TEXT, name TEXT, note TEXT);"}, true},
    {"every name of the row id taken",
     {"CREATE TABLE t (rowid TEXT, _rowid_ TEXT, oid TEXT, name TEXT, note TEXT);"},
     false},
    {"no row ids", {"CREATE TABLE t (name TEXT PRIMARY KEY, note TEXT) WITHOUT ROWID;"}, false},
    {"a UTF-16 database",
     {"PRAGMA encoding = 'UTF-16le';", "CREATE TABLE t (name TEXT, note TEXT);"},
     false},
};

// Every value of note, read from the rows of "SELECT *".
std::vector<std::string> NotesFromRows(TSQLiteDatabase& db, int& legacyTexts) {
  const TTextDecoder decoder;
  TSourceRows rows(db.OpenCursor("SELECT * FROM t;"), decoder, legacyTexts);
  const TColumn note = rows.Column("note");
  std::vector<std::string> notes;
  for (; !rows.AtEnd(); rows.NextRow()) notes.push_back(rows.Text(note));
  return notes;
}

TEST(SourceTextsApart, ReadsWhatTheRowsGiveWhateverTheTableAndValues) {
  for (const TApartCase& c : kApartCases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<TSQLiteDatabase> db = TSQLiteDatabase::InMemory();
    for (const char* statement : c.setup) db->RunStatement(statement);
    db->RunStatement(kRows);
    int legacyFromRows = 0;
    const std::vector<std::string> expected = NotesFromRows(*db, legacyFromRows);

    const TTextDecoder decoder;
    int legacyApart = 0;
    TSourceTextsApart texts(*db, decoder, legacyApart, "t", {"note"});
    // Read apart, the rows give only the type of the note.
    const bool onlyType = texts.Query().find("typeof(\"note\")") != std::string::npos &&
                          texts.Query().find(", \"note\"") == std::string::npos;
    EXPECT_EQ(onlyType, c.apart) << texts.Query();
    TSourceRows rows(db->OpenCursor(texts.Query()), decoder, legacyApart);
    const TColumn name = rows.Column("name");
    texts.NameColumns(rows);
    rows.LookUpColumns();
    std::vector<std::string> notes;
    for (; !rows.AtEnd(); rows.NextRow()) {
      notes.push_back(texts.Take(rows, 0));
      EXPECT_FALSE(rows.Text(name).empty());  // the other columns are in the rows
    }
    EXPECT_EQ(notes, expected);
    EXPECT_EQ(legacyApart, legacyFromRows);
  }
}

// A column the table lacks is named to the rows as it is, so reading the
// rows fails with the usual message of a missing column.
TEST(SourceTextsApart, AMissingColumnFailsAsInTheRows) {
  const std::unique_ptr<TSQLiteDatabase> db = TSQLiteDatabase::InMemory();
  db->RunStatement("CREATE TABLE t (name TEXT);");
  db->RunStatement("INSERT INTO t VALUES ('a');");
  const TTextDecoder decoder;
  int legacyTexts = 0;
  TSourceTextsApart texts(*db, decoder, legacyTexts, "t", {"note"});
  TSourceRows rows(db->OpenCursor(texts.Query()), decoder, legacyTexts);
  texts.NameColumns(rows);
  EXPECT_THROW(rows.LookUpColumns(), std::exception);
}

}  // namespace
