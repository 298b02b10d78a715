#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "convert/query_rows.h"
#include "convert/text_decoder.h"

class TSQLiteDatabase;
class TSQLiteTextColumn;

// The columns of a source table that may hold the run's largest texts (a
// ticket's description and remarks, a wiki page's text), read apart from
// the rest of the row.
//
// A query keeps SQLite's copy of every value of its current row until the
// next row: a stage that takes a 900 MB description from the row, translates
// it and writes it would hold it three times. Here the table's query leaves
// those columns out (it gives only their type, which SQLite tells without
// reading them) and each value is read by the row's id straight from its
// stored bytes, once, into the stage's own string.
//
// Where the table cannot be read so (it has no row ids, every name of the
// row id is taken by a column, the database stores UTF-16), Query() is the
// plain query of the whole table and the texts come from the row.
class TSourceTextsApart {
 public:
  TSourceTextsApart(TSQLiteDatabase& source, const TTextDecoder& decoder, int& legacyTexts,
                    const std::string& table, std::vector<std::string> columns);
  ~TSourceTextsApart();
  TSourceTextsApart(TSourceTextsApart&&) noexcept;

  // The query of every row of the table.
  const std::string& Query() const { return query_; }
  // Names the columns of `rows` (the rows of Query()) that this reads;
  // before the rows' LookUpColumns.
  void NameColumns(TSourceRows& rows);
  // The current row's value of the `index`th column given, as UTF-8, read
  // and decoded as every source text is: NULL is empty text, the legacy
  // encoding is counted.
  std::string Take(TSourceRows& rows, std::size_t index);

 private:
  struct TApartColumn {
    std::string name;
    TColumn value;  // in the row: the value itself, or only its type when read apart
    std::unique_ptr<TSQLiteTextColumn> stored;
  };
  std::string ReadByQuery(const std::string& column, long long rowid);

  TSQLiteDatabase& source_;
  const TTextDecoder& decoder_;
  int& legacyTexts_;
  std::string table_;
  std::string rowidName_;  // empty: the texts come from the row
  std::string query_;
  TColumn rowid_;
  std::vector<TApartColumn> columns_;
};
