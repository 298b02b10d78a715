#include "convert/change_times.h"

#include <limits>

#include "convert/conversion_error.h"

namespace {

int Id(std::unordered_map<std::string, int>& ids, const std::string& text) {
  return ids.try_emplace(text, static_cast<int>(ids.size())).first->second;
}

}  // namespace

std::size_t TChangeTimes::THash::Mix(std::int64_t ticket, std::int64_t time, int id) {
  std::size_t hash = std::hash<std::int64_t>()(ticket);
  for (std::int64_t part : {time, static_cast<std::int64_t>(id)}) {
    hash ^= std::hash<std::int64_t>()(part) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
  }
  return hash;
}

std::int64_t TChangeTimes::Place(std::int64_t ticket, std::int64_t time, const std::string& author,
                                 const std::string& field) {
  const int authorId = Id(authors_, author);
  const int fieldId = Id(fields_, field);
  if (!edits_.empty()) {
    const auto edit = edits_.find({ticket, time, authorId});
    if (edit != edits_.end()) return PlaceInEdit(ticket, authorId, edit->second, fieldId);
  }
  const auto [slot, isNew] = slots_.try_emplace({ticket, time}, TSlot{authorId});
  if (isNew) {
    slot->second.field = fieldId;
    return time;
  }
  if (slot->second.author == authorId && Take(ticket, time, slot->second, fieldId)) return time;

  // Another author holds the time, or the edit changes a field again: from
  // here on the edit keeps its times.
  TEdit& edit = edits_[{ticket, time, authorId}];
  if (slot->second.author == authorId) {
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
    if (Take(ticket, time, slots_.at({ticket, time}), field)) {
      ++next;
      return time;
    }
  }
}

// Stores `field` at the slot's time; false when it is stored there already.
bool TChangeTimes::Take(std::int64_t ticket, std::int64_t time, TSlot& slot, int field) {
  if (slot.field == -1) {
    slot.field = field;
    return true;
  }
  if (slot.field == field) return false;
  if (!slot.moreFields) {
    slot.moreFields = true;
    moreFields_.insert({ticket, time, field});
    return true;
  }
  return moreFields_.insert({ticket, time, field}).second;
}

void TChangeTimes::Hold(std::int64_t ticket, std::int64_t time, int author) {
  slots_.try_emplace({ticket, time}, TSlot{author});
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
  while (slots_.count({ticket, found}) != 0) {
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
