#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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
  static TBoundValue Borrowed(const std::string& text) {
    TBoundValue value(Kind::Text, {}, 0);
    value.borrowed_ = &text;
    return value;
  }
  static TBoundValue Borrowed(std::string&&) = delete;  // a temporary dies too soon
  static TBoundValue Integer(std::int64_t value) { return TBoundValue(Kind::Integer, {}, value); }

  Kind kind() const { return kind_; }
  bool IsBorrowed() const { return borrowed_ != nullptr; }
  const std::string& text() const { return borrowed_ != nullptr ? *borrowed_ : text_; }
  std::int64_t integer() const { return integer_; }

  // Become `other` with a text of its own, copied into the room this
  // value's text had (a value filled again and again allocates only when a
  // text outgrows it), or with `other`'s own text taken over.
  void CopyFrom(const TBoundValue& other) {
    if (other.kind_ == Kind::Text) {
      text_.assign(other.text());
    } else {
      text_.clear();
    }
    kind_ = other.kind_;
    borrowed_ = nullptr;
    integer_ = other.integer_;
  }
  void TakeFrom(TBoundValue&& other) {
    if (other.IsBorrowed()) {
      CopyFrom(other);
      return;
    }
    text_ = std::move(other.text_);
    kind_ = other.kind_;
    borrowed_ = nullptr;
    integer_ = other.integer_;
  }
  // The room its own text holds, used or not.
  std::size_t Capacity() const { return text_.capacity(); }

 private:
  TBoundValue(Kind kind, std::string text, std::int64_t integer)
      : kind_(kind), text_(std::move(text)), integer_(integer) {}

  Kind kind_;
  std::string text_;
  const std::string* borrowed_ = nullptr;
  std::int64_t integer_;
};
