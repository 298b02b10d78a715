#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// One value bound to a placeholder of a statement: a text, bound as it is
// (held by the value or borrowed from the caller), or a 64-bit integer. The
// database layer binds values and reads none: a number that the source holds
// as text is read by the conversion before it is bound.
class TBoundValue {
 public:
  enum class Kind { Text, Integer };

  static TBoundValue Text(std::string text) { return TBoundValue(Kind::Text, std::move(text), 0); }
  // Text bound without a copy of it: `text` must outlive the statement's
  // run. For the large and many texts of a run's rows.
  static TBoundValue Borrowed(const std::string& text) { return View(text); }
  static TBoundValue Borrowed(std::string&&) = delete;  // a temporary dies too soon
  // The same for bytes held anywhere.
  static TBoundValue View(std::string_view text) {
    TBoundValue value(Kind::Text, {}, 0);
    value.borrowed_ = true;
    // SQLite binds a null pointer as NULL, not as an empty text.
    value.view_ = text.data() != nullptr ? text : std::string_view("");
    return value;
  }
  static TBoundValue Integer(std::int64_t value) { return TBoundValue(Kind::Integer, {}, value); }

  Kind kind() const { return kind_; }
  std::string_view text() const { return borrowed_ ? view_ : std::string_view(text_); }
  std::int64_t integer() const { return integer_; }

 private:
  TBoundValue(Kind kind, std::string text, std::int64_t integer)
      : kind_(kind), text_(std::move(text)), integer_(integer) {}

  Kind kind_;
  bool borrowed_ = false;
  std::string text_;
  std::string_view view_;
  std::int64_t integer_;
};
