#include "convert/change_times.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "convert/conversion_error.h"

namespace {

// Held slots per slot of the table at most: beyond that a probe for a free
// time runs through long stretches of held ones.
constexpr std::size_t kMaxLoadNumerator = 7;
constexpr std::size_t kMaxLoadDenominator = 10;
constexpr std::size_t kSmallestTable = 16;

__extension__ using TWide = unsigned __int128;

// The table's size for `held` slots: room for them within the load, and no
// more (a size need not be a power of two).
std::size_t TableSize(std::size_t held) {
  return std::max(kSmallestTable, held * kMaxLoadDenominator / kMaxLoadNumerator + 1);
}

// Spreads the bits of a ticket and a time over the whole word (the
// finalizer of MurmurHash3), so that the low bits that pick a slot differ
// for neighbouring tickets and seconds alike.
std::uint64_t MixSlot(std::int64_t ticket, std::int64_t time) {
  std::uint64_t hash =
      static_cast<std::uint64_t>(ticket) * 0x9e3779b97f4a7c15ULL ^ static_cast<std::uint64_t>(time);
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdULL;
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ULL;
  hash ^= hash >> 33;
  return hash;
}

}  // namespace

TChangeTimes::TChangeTimes(std::string statement)
    : statement_(std::move(statement)), slots_(kSmallestTable, TSlot{0, 0, kFree, kNoField}) {}

void TChangeTimes::Reserve(std::size_t changes) {
  if (TableSize(changes) > slots_.size()) Grow(TableSize(changes));
}

std::size_t TChangeTimes::THash::Mix(std::int64_t ticket, std::int64_t time, int id) {
  std::size_t hash = std::hash<std::int64_t>()(ticket);
  for (std::int64_t part : {time, static_cast<std::int64_t>(id)}) {
    hash ^= std::hash<std::int64_t>()(part) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
  }
  return hash;
}

std::int32_t TChangeTimes::Id(TNames& names, std::string_view name) {
  if (names.lastId >= 0 && name == names.last) return names.lastId;
  auto known = names.ids.find(name);
  if (known == names.ids.end()) {
    known = names.ids.emplace(std::string(name), static_cast<std::int32_t>(names.ids.size())).first;
  }
  names.last.assign(name);
  names.lastId = known->second;
  return known->second;
}

std::size_t TChangeTimes::FirstSlot(std::int64_t ticket, std::int64_t time) const {
  // The hash's high bits pick a place in a table of any size.
  return static_cast<std::size_t>((static_cast<TWide>(MixSlot(ticket, time)) * slots_.size()) >>
                                  64);
}

TChangeTimes::TSlot* TChangeTimes::Find(std::int64_t ticket, std::int64_t time) {
  const std::size_t size = slots_.size();
  for (std::size_t at = FirstSlot(ticket, time);; at = at + 1 == size ? 0 : at + 1) {
    TSlot& slot = slots_[at];
    if (slot.author == kFree || (slot.ticket == ticket && slot.time == time)) return &slot;
  }
}

TChangeTimes::TSlot& TChangeTimes::Hold(std::int64_t ticket, std::int64_t time,
                                        std::int32_t author) {
  if ((held_ + 1) * kMaxLoadDenominator > slots_.size() * kMaxLoadNumerator) {
    Grow(slots_.size() * 2);
  }
  TSlot& slot = *Find(ticket, time);
  if (slot.author == kFree) {
    slot = {ticket, time, author, kNoField};
    ++held_;
  }
  return slot;
}

void TChangeTimes::Grow(std::size_t capacity) {
  std::vector<TSlot> old(capacity, TSlot{0, 0, kFree, kNoField});
  old.swap(slots_);
  for (const TSlot& slot : old) {
    if (slot.author != kFree) *Find(slot.ticket, slot.time) = slot;
  }
}

std::int64_t TChangeTimes::Place(std::int64_t ticket, std::int64_t time, std::string_view author,
                                 std::string_view field) {
  const std::int32_t authorId = Id(authors_, author);
  const std::int32_t fieldId = Id(fields_, field);
  if (!edits_.empty()) {
    const auto edit = edits_.find({ticket, time, authorId});
    if (edit != edits_.end()) return PlaceInEdit(ticket, authorId, edit->second, fieldId);
  }
  const std::size_t heldBefore = held_;
  TSlot& slot = Hold(ticket, time, authorId);
  if (held_ != heldBefore) {
    slot.field = fieldId;
    return time;
  }
  const bool ownTime = slot.author == authorId;
  if (ownTime && Take(ticket, time, fieldId)) return time;

  // Another author holds the time, or the edit changes a field again: from
  // here on the edit keeps its times.
  TEdit& edit = edits_[{ticket, time, authorId}];
  if (ownTime) {
    edit.times.push_back(time);
  } else {
    edit.times.push_back(NextUnheld(ticket, time));
    Hold(ticket, edit.times.back(), authorId);
  }
  return PlaceInEdit(ticket, authorId, edit, fieldId);
}

std::int64_t TChangeTimes::PlaceInEdit(std::int64_t ticket, int author, TEdit& edit, int field) {
  // Every time before `next` stores the field already, so the search may start there.
  std::size_t& next = edit.nextTime[field];
  for (;; ++next) {
    if (next == edit.times.size()) {
      edit.times.push_back(NextUnheld(ticket, After(edit.times.back())));
      Hold(ticket, edit.times.back(), author);
    }
    const std::int64_t time = edit.times[next];
    if (Take(ticket, time, field)) {
      ++next;
      return time;
    }
  }
}

// Stores `field` at the held time; false when it is stored there already.
bool TChangeTimes::Take(std::int64_t ticket, std::int64_t time, int field) {
  TSlot& slot = *Find(ticket, time);
  if (slot.field == kNoField) {
    slot.field = field;
    return true;
  }
  if (slot.field == field) return false;
  return moreFields_.insert({ticket, time, field}).second;
}

std::int64_t TChangeTimes::After(std::int64_t time) const {
  if (time == std::numeric_limits<std::int64_t>::max()) {
    throw EDataError::ForStatement(statement_, "no free time after " + std::to_string(time));
  }
  return time + 1;
}

// The first time at or after `time` that no edit of the ticket holds.
std::int64_t TChangeTimes::NextUnheld(std::int64_t ticket, std::int64_t time) {
  std::int64_t found = time;
  while (Held(ticket, found)) {
    const auto link = skip_.find({ticket, found});
    found = link != skip_.end() ? link->second : After(found);
  }
  // Every held time passed on the way now points at the free one.
  for (std::int64_t at = time; at != found;) {
    const auto [link, isNew] = skip_.try_emplace({ticket, at}, found);
    const std::int64_t next = isNew ? at + 1 : link->second;
    link->second = found;
    at = next;
  }
  return found;
}
