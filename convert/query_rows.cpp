#include "convert/query_rows.h"

#include <cstddef>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::size_t kKeptRoom = 64 * 1024;

}  // namespace

TQueryRows::TQueryRows(std::unique_ptr<TRowReader> rows, const TTextDecoder* decoder,
                       int* legacyTexts)
    : rows_(std::move(rows)), decoder_(decoder), legacyTexts_(legacyTexts) {}

bool TQueryRows::NextRow() {
  for (TColumnState& column : columns_) {
    column.read = false;
    column.taken = false;
    // The room of an ordinary value is kept for the next row; that of a
    // large text is not held for the rest of the query.
    if (column.text.capacity() > kKeptRoom) std::string().swap(column.text);
  }
  return rows_->NextRow();
}

TColumn TQueryRows::Column(const std::string& name) {
  columns_.push_back({name, std::nullopt, {}, false, false});
  return TColumn(columns_.size() - 1);
}

void TQueryRows::LookUpColumns() {
  if (RowCount() == 0) return;
  for (TColumnState& column : columns_) Position(column);
}

int TQueryRows::Position(TColumnState& column) const {
  if (!column.position) column.position = rows_->ColumnIndex(column.name);
  return *column.position;
}

const std::string& TQueryRows::Text(TColumn handle) {
  TColumnState& column = columns_.at(handle.index_);
  if (column.taken) throw std::logic_error("column " + column.name + " read after it was taken");
  if (!column.read) {
    // Each value is decoded, and counted, once per row however often it is read.
    rows_->ReadText(Position(column), column.text);
    if (decoder_ != nullptr && decoder_->MakeUtf8(column.text)) ++*legacyTexts_;
    column.read = true;
  }
  return column.text;
}

std::string TQueryRows::TakeText(TColumn handle) {
  // The column gets the new string's empty room: nothing of the value stays here.
  std::string text;
  TakeText(handle, text);
  return text;
}

void TQueryRows::TakeText(TColumn handle, std::string& text) {
  Text(handle);  // read and decoded as any other value
  TColumnState& column = columns_.at(handle.index_);
  column.text.swap(text);
  column.read = false;
  column.taken = true;
}
