#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The times the ticket history is stored at.
//
// Trac keeps one change of a field of a ticket at one time (UNIQUE), and
// shows the changes of one ticket at one time as one edit by the author of
// the first. CVSTrac counts whole seconds, so edits of one ticket can share a
// second. Each edit (the changes of one author to one ticket at one source
// time) gets times of its own: first its source time, unless another author
// holds that already, then the next time that nobody holds. A field the edit
// changes once more takes the edit's next time, moved on the same way. The
// run writes every row of ticket_change itself, so the times it gave are all
// there is to avoid.
//
// Almost every edit stays at its own time with each field once; such an
// edit costs one slot (ticket, time) in one flat table and nothing more.
// Authors and fields are numbered once per distinct name, so a slot holds
// two numbers. Only an edit that moves or needs a second time keeps a record
// of its times. Each look-up is a hash probe, and the search for a time
// nobody holds skips the held ones through path-compressed links, so a
// change costs constant time however many share a second.
class TChangeTimes {
 public:
  // `statement` names the insert in the failure when no time is left.
  explicit TChangeTimes(std::string statement);

  // Makes room for the slots of `changes` changes at once, which spares
  // growing the table step by step.
  void Reserve(std::size_t changes);

  // The time to store the change of `field` at, by `author`, to `ticket` at
  // the source's `time`; the time is held from then on.
  std::int64_t Place(std::int64_t ticket, std::int64_t time, std::string_view author,
                     std::string_view field);
  // Starts to bring where Place() looks first for (ticket, time) into the
  // processor's cache, for a Place() a little later: a large table is met
  // at a place of its own for almost every change.
  void Prefetch(std::int64_t ticket, std::int64_t time) const {
    __builtin_prefetch(&slots_[FirstSlot(ticket, time)]);
  }

 private:
  // A time of a ticket held by one author's edits, with the first field
  // stored there (further ones are in moreFields_).
  struct TSlot {
    std::int64_t ticket, time;
    std::int32_t author;  // kFree for a slot of the table nobody holds
    std::int32_t field;   // kNoField until a field is stored at this time
  };
  static constexpr std::int32_t kFree = -1;
  static constexpr std::int32_t kNoField = -1;

  struct TSlotKey {
    std::int64_t ticket, time;
    bool operator==(const TSlotKey&) const = default;
  };
  struct TKey {  // ticket, time, and an author or a field
    std::int64_t ticket, time;
    int id;
    bool operator==(const TKey&) const = default;
  };
  struct THash {
    std::size_t operator()(const TSlotKey& key) const { return Mix(key.ticket, key.time, 0); }
    std::size_t operator()(const TKey& key) const { return Mix(key.ticket, key.time, key.id); }
    static std::size_t Mix(std::int64_t ticket, std::int64_t time, int id);
  };
  // Names looked up as they are given, without making a string of them.
  struct TNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>()(name);
    }
  };
  struct TNames {
    std::unordered_map<std::string, std::int32_t, TNameHash, std::equal_to<>> ids;
    // The name looked up last: the changes of one edit come one after
    // another with one author.
    std::string last;
    std::int32_t lastId = -1;
  };
  // An edit away from its own time, or with more than one time.
  struct TEdit {
    std::vector<std::int64_t> times;                // in order
    std::unordered_map<int, std::size_t> nextTime;  // per field: where to look first
  };

  static std::int32_t Id(TNames& names, std::string_view name);
  // Where the probe for (ticket, time) starts.
  std::size_t FirstSlot(std::int64_t ticket, std::int64_t time) const;
  // The slot of the time, held or free; never null. Valid until the next Hold.
  TSlot* Find(std::int64_t ticket, std::int64_t time);
  bool Held(std::int64_t ticket, std::int64_t time) { return Find(ticket, time)->author != kFree; }
  // Holds the time for `author` unless somebody holds it already.
  TSlot& Hold(std::int64_t ticket, std::int64_t time, std::int32_t author);
  void Grow(std::size_t capacity);

  std::int64_t PlaceInEdit(std::int64_t ticket, int author, TEdit& edit, int field);
  bool Take(std::int64_t ticket, std::int64_t time, int field);
  std::int64_t NextUnheld(std::int64_t ticket, std::int64_t time);
  std::int64_t After(std::int64_t time) const;

  std::string statement_;
  TNames authors_;
  TNames fields_;
  // Every time held, in one open-addressing table (linear probing, never
  // more than 70% full): the slots of a probe lie side by side, and a slot
  // costs no allocation of its own.
  std::vector<TSlot> slots_;
  std::size_t held_ = 0;
  std::unordered_set<TKey, THash> moreFields_;    // by ticket, time, field
  std::unordered_map<TKey, TEdit, THash> edits_;  // by ticket, source time, author
  std::unordered_map<TSlotKey, std::int64_t, THash> skip_;
};
