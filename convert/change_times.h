#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory_resource>
#include <string>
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
// edit costs one slot (ticket, time) and nothing more. Only an edit that
// moves or needs a second time keeps a record of its times. Each look-up is
// a hash probe, and the search for a time nobody holds skips the held ones
// through path-compressed links, so a change costs constant time however
// many share a second.
class TChangeTimes {
 public:
  // `statement` names the insert in the failure when no time is left.
  explicit TChangeTimes(std::string statement) : statement_(std::move(statement)) {}

  // Makes room for the slots of `changes` changes at once, which spares
  // growing the table step by step.
  void Reserve(std::size_t changes) { slots_.reserve(changes); }

  // The time to store the change of `field` at, by `author`, to `ticket` at
  // the source's `time`; the time is held from then on.
  std::int64_t Place(std::int64_t ticket, std::int64_t time, const std::string& author,
                     const std::string& field);

 private:
  struct TSlotKey {
    std::int64_t ticket, time;
    bool operator==(const TSlotKey&) const = default;
  };
  // A time of a ticket held by one author's edits, with the fields stored there.
  struct TSlot {
    int author;
    int field = -1;           // the first field stored at this time, -1 for none yet
    bool moreFields = false;  // further fields are in moreFields_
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
  // An edit away from its own time, or with more than one time.
  struct TEdit {
    std::vector<std::int64_t> times;                // in order
    std::unordered_map<int, std::size_t> nextTime;  // per field: where to look first
  };

  std::int64_t PlaceInEdit(std::int64_t ticket, int author, TEdit& edit, int field);
  bool Take(std::int64_t ticket, std::int64_t time, TSlot& slot, int field);
  void Hold(std::int64_t ticket, std::int64_t time, int author);
  std::int64_t NextUnheld(std::int64_t ticket, std::int64_t time);
  std::int64_t After(std::int64_t time) const;

  std::string statement_;
  std::unordered_map<std::string, int> authors_;
  std::unordered_map<std::string, int> fields_;
  // Slots are never given back: they are taken one after the other from
  // large blocks, which also keeps the slots of neighbouring changes close.
  std::pmr::monotonic_buffer_resource slotMemory_;
  std::pmr::unordered_map<TSlotKey, TSlot, THash> slots_{&slotMemory_};  // every time held
  std::unordered_set<TKey, THash> moreFields_;                           // by ticket, time, field
  std::unordered_map<TKey, TEdit, THash> edits_;  // by ticket, source time, author
  std::unordered_map<TSlotKey, std::int64_t, THash> skip_;
};
