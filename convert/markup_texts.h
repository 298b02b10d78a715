#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "convert/markup/markup_context.h"

// The texts CVSTrac formatted as wiki text (wiki page versions, ticket
// descriptions, remarks and the old and new values of their changes) on
// their way into Trac: translated from CVSTrac's markup into Trac's, or
// copied unchanged when the run keeps them. Counts what it translated and
// where a construct could not be rendered exactly, for the closing report.
// Lives for one run; one thread.

// What the translation needs to know of the project, read from the source
// before the first text is translated.
struct TMarkupFacts {
  std::int64_t LargestTicket = 0;
  std::int64_t LargestCheckin = 0;
  // Attachments by their CVSTrac number, under the names Trac gives them.
  std::map<std::int64_t, TMarkupAttachment> ByNumber;
  // The file names of each parent's attachments: "ticket\n12", "wiki\nPage".
  std::map<std::string, std::vector<std::string>> ByParent;
};

class TMarkupTexts {
 public:
  // How many places of losses are kept for the report.
  static constexpr std::size_t kPlacesKept = 5;

  explicit TMarkupTexts(bool translate) : translate_(translate) {}

  bool Translates() const { return translate_; }
  void SetFacts(TMarkupFacts facts);
  // The longest text the target can store, in bytes: a translation that
  // comes out longer keeps the text as CVSTrac stored it.
  void SetLengthLimit(std::size_t bytes) { lengthLimit_ = bytes; }

  // `text` as Trac stores it. `realm` ("ticket" or "wiki") and `parent` (the
  // ticket number or page name) name whose attachments an image may show;
  // `place` names the text in the report ("version 3", "description").
  // `text` is taken: kept texts are moved on, translated ones freed as soon
  // as their translation is done.
  std::string Text(std::string text, std::string_view realm, const std::string& parent,
                   std::string_view place);

  int Translated() const { return translated_; }
  int Changed() const { return changed_; }
  int Losses() const { return losses_; }
  // The first places of losses: "wiki page Start version 2, line 4: link in fixed font".
  const std::vector<std::string>& LossPlaces() const { return lossPlaces_; }
  // The places of texts kept untranslated because their translation is
  // longer than the target can store.
  const std::vector<std::string>& TooLong() const { return tooLong_; }

 private:
  bool translate_;
  TMarkupFacts facts_;
  TMarkupContext context_;
  int translated_ = 0;
  int changed_ = 0;
  int losses_ = 0;
  std::vector<std::string> lossPlaces_;
  std::size_t lengthLimit_ = static_cast<std::size_t>(-1);
  std::vector<std::string> tooLong_;
};
