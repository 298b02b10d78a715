#include "convert/query_rows.h"

#include <stdexcept>
#include <utility>

TQueryRows::TQueryRows(std::unique_ptr<TRowReader> rows, const TTextDecoder* decoder,
                       int* legacyTexts)
    : rows_(std::move(rows)), decoder_(decoder), legacyTexts_(legacyTexts) {}

bool TQueryRows::NextRow() {
  for (TColumnState& column : columns_) {
    column.text.reset();
    column.taken = false;
  }
  return rows_->NextRow();
}

TColumn TQueryRows::Column(const std::string& name) {
  columns_.push_back({name, std::nullopt, std::nullopt});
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
  if (!column.text) {
    // Each value is decoded, and counted, once per row however often it is read.
    std::string text = rows_->ColumnText(Position(column));
    if (decoder_ != nullptr && decoder_->MakeUtf8(text)) ++*legacyTexts_;
    column.text = std::move(text);
  }
  return *column.text;
}

std::string TQueryRows::TakeText(TColumn handle) {
  Text(handle);  // read and decoded as any other value
  TColumnState& column = columns_.at(handle.index_);
  std::string text = std::move(*column.text);
  column.text.reset();
  column.taken = true;
  return text;
}
