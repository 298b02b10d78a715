#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One value bound to a placeholder of a statement. Texts are bound as they
// are, held by the value or borrowed from the caller; a numeric position is
// bound as a 64-bit integer read from whole-number text, optionally
// multiplied by a scale (seconds to microseconds). Text that is not a whole
// number, or a product outside the 64-bit range, fails the statement with
// "Error executing SQL" when it is bound.
class TBoundValue {
 public:
  enum class Kind { Text, NumberText, Integer };

  static TBoundValue Text(std::string text) {
    return TBoundValue(Kind::Text, std::move(text), 0, 1);
  }
  // Text bound without a copy of it: `text` must outlive the statement's
  // run. For the large and many texts of a run's rows.
  static TBoundValue Borrowed(const std::string& text) {
    TBoundValue value(Kind::Text, {}, 0, 1);
    value.borrowed_ = &text;
    return value;
  }
  static TBoundValue Borrowed(std::string&&) = delete;  // a temporary dies too soon
  static TBoundValue Number(std::string text, std::int64_t scale = 1) {
    return TBoundValue(Kind::NumberText, std::move(text), 0, scale);
  }
  static TBoundValue Integer(std::int64_t value) {
    return TBoundValue(Kind::Integer, {}, value, 1);
  }

  Kind kind() const { return kind_; }
  const std::string& text() const { return borrowed_ != nullptr ? *borrowed_ : text_; }
  std::int64_t integer() const { return integer_; }
  std::int64_t scale() const { return scale_; }

 private:
  TBoundValue(Kind kind, std::string text, std::int64_t integer, std::int64_t scale)
      : kind_(kind), text_(std::move(text)), integer_(integer), scale_(scale) {}

  Kind kind_;
  std::string text_;
  const std::string* borrowed_ = nullptr;
  std::int64_t integer_;
  std::int64_t scale_;
};

// Reads a numeric position: an optional minus sign and one or more decimal
// digits, nothing else, within the 64-bit signed range; the result is then
// multiplied by `scale`. Anything else throws ESQLiteException with the
// context "Error executing SQL", the statement and a reason naming the text.
std::int64_t ParseNumericPosition(std::string_view text, std::string_view statement,
                                  std::int64_t scale = 1);
