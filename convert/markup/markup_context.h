#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The context in which a text's CVSTrac markup is translated
// (markup_translation.h): the project's numbers, attachments and own markups.

// An attachment a {link: attach_get/N/...} may name.
struct TMarkupAttachment {
  std::string Realm;   // "ticket" or "wiki"
  std::string Parent;  // the ticket number or the page name
  std::string FileName;
};

// What CVSTrac's rules need to know beyond the text itself.
struct TMarkupContext {
  // CVSTrac links #N for 0 < N <= the largest ticket number, [N] for
  // 0 < N <= the largest check-in number; other numbers stay text.
  std::int64_t LargestTicket = 0;
  std::int64_t LargestCheckin = 0;
  // File names attached to the page or ticket the text belongs to: an
  // {image: X} shows the first one starting with X.
  std::vector<std::string> Attachments;
  // Attachments by number, for {link: attach_get/N/name}. Not owned; may be
  // null.
  const std::map<std::int64_t, TMarkupAttachment>* AttachmentsByNumber = nullptr;
  // The types of the project's own markups (its table "markup"), which Trac
  // cannot express; they are written as they stand and counted.
  std::vector<std::string> CustomMarkups;
};
