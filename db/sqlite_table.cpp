/*
 * Holds one query's result in memory and walks it one row at a time through TRowReader, starting
 * at the first row. NextRow moves the current row, and ColumnText and ColumnKind read from it once
 * AtEnd has been checked. Both go through ValueAt, which checks the column against the row's own
 * width. Column names are looked up through ColumnPosition, and values become text through
 * ValueText and FloatText.
 */
#include "db/sqlite_table.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "db/ascii_case.h"
#include "db/sqlite_exception.h"

TSQLiteTable::TSQLiteTable(std::vector<std::string> columnNames,
                           std::vector<TColumnKind> columnKinds,
                           std::vector<std::vector<TValue>> rows)
    : columnNames_(std::move(columnNames)),
      columnKinds_(std::move(columnKinds)),
      rows_(std::move(rows)) {}

bool TSQLiteTable::NextRow() {
  // Past the last row NextRow stays where it is and returns false. From the last row it returns
  // true and leaves the table at its end.
  if (AtEnd()) return false;
  ++currentRow_;
  return true;
}

int TSQLiteTable::ColumnIndex(const std::string& name) const {
  // Matching is without case for A to Z. The first match wins, and a missing name throws instead
  // of returning a position.
  return ColumnPosition(columnNames_, name);
}

int ColumnPosition(const std::vector<std::string>& names, const std::string& name) {
  // With no column names there is nothing to search, and the throw says so in its own message.
  if (names.empty()) throw ESQLiteException("Field " + name + " Not found. Empty dataset");
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (AsciiEqualNoCase(names[i], name)) return static_cast<int>(i);
  }
  throw ESQLiteException("Field not found in dataset: " + name);
}

namespace {

// The row is not range-checked here; each caller checks AtEnd first, so `row` is below RowCount.
const TSQLiteTable::TValue& ValueAt(const std::vector<std::vector<TSQLiteTable::TValue>>& rows,
                                    int row, int column) {
  const auto& values = rows[static_cast<std::size_t>(row)];
  if (column < 0 || static_cast<std::size_t>(column) >= values.size()) {
    throw ESQLiteException("Column index " + std::to_string(column) + " out of range");
  }
  return values[static_cast<std::size_t>(column)];
}

}  // namespace

std::string TSQLiteTable::ColumnText(int column) const {
  if (AtEnd()) throw ESQLiteException("Table is at End of File");
  return ValueText(ValueAt(rows_, currentRow_, column));
}

std::string ValueText(TSQLiteTable::TValue&& value) {
  // Bytes are moved out instead of copied; every other kind goes to the const overload.
  if (auto* bytes = std::get_if<std::string>(&value)) return std::move(*bytes);
  return ValueText(static_cast<const TSQLiteTable::TValue&>(value));
}

std::string ValueText(const TSQLiteTable::TValue& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
  if (const auto* real = std::get_if<double>(&value)) return FloatText(*real);
  if (const auto* bytes = std::get_if<std::string>(&value)) return *bytes;
  return {};
}

int TSQLiteTable::ColumnKind(int column) const {
  if (AtEnd()) throw ESQLiteException("Table is at End of File");
  const TValue& value = ValueAt(rows_, currentRow_, column);
  // ckNull comes from the value alone; any other result is the kind fixed for the whole column.
  if (std::holds_alternative<std::monostate>(value)) return ckNull;
  return columnKinds_[static_cast<std::size_t>(column)];
}

std::string FloatText(double value) {
  // NaN and the infinities have no digits and exponent to split, so they get fixed texts; zero is
  // handled here too, since it would otherwise print as "0.00000000000000e+00".
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";

  // "d.dddddddddddddde+XX": the value rounded to 15 significant digits.
  char scientific[40];
  // The sign is dropped here and added back at the end; %.14e gives one digit before the point and
  // 14 after, 15 significant digits in all.
  std::snprintf(scientific, sizeof scientific, "%.14e", std::fabs(value));
  // The locale's decimal point may appear in it: take the digits only.
  std::string digits;
  const char* p = scientific;
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') digits += *p;
  }
  // The loop stops on the 'e', so p + 1 is the signed exponent, e.g. "+03" gives 3.
  const int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const std::string separator = std::localeconv()->decimal_point;
  std::string text = value < 0 ? "-" : "";
  // Example: 1234.5 prints as "1.23450000000000e+03", which gives digits "12345" and exponent 3,
  // so 4 integer digits and "1234.5". For 0.00015 the exponent is -4, giving "0." then three zeros
  // then "15".
  if (exponent >= -4 && exponent < 15) {
    if (exponent < 0) {
      text += "0" + separator + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
      const std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= integerDigits) {
        // Digits that end before the decimal point are padded with zeros, e.g. 1.2E5 has digits
        // "12" and 6 integer digits, giving "120000".
        text += digits + std::string(integerDigits - digits.size(), '0');
      } else {
        text += digits.substr(0, integerDigits) + separator + digits.substr(integerDigits);
      }
    }
  } else {
    // Example: 1.5e20 gives digits "15" and exponent 20, which prints as "1.5E20"; 1e-5 prints as
    // "1E-5", with no separator because only one digit is left.
    text += digits.substr(0, 1);
    if (digits.size() > 1) text += separator + digits.substr(1);
    text += 'E';
    if (exponent < 0) text += '-';
    text += std::to_string(std::abs(exponent));
  }
  return text;
}
