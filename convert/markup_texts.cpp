/*
 * Runs each CVSTrac text through the markup translation with the project's facts and the parent's
 * attachment names. It returns the text unchanged when translating is off, when the text is empty,
 * or when the translation exceeds the length limit. Along the way it tallies translations, changes
 * and losses for the report.
 */
#include "convert/markup_texts.h"

#include <utility>

#include "convert/markup/markup_translation.h"

void TMarkupTexts::SetFacts(TMarkupFacts facts) {
  facts_ = std::move(facts);
  context_.LargestTicket = facts_.LargestTicket;
  context_.LargestCheckin = facts_.LargestCheckin;
  // The context holds a pointer into facts_, so it is set only after the move, to the map this
  // object owns.
  context_.AttachmentsByNumber = &facts_.ByNumber;
}

namespace {

std::string PlaceName(std::string_view realm, const std::string& parent, std::string_view place) {
  return (realm == "wiki" ? "wiki page " : "ticket ") + parent + " " + std::string(place);
}

}  // namespace

std::string TMarkupTexts::Text(std::string text, std::string_view realm, const std::string& parent,
                               std::string_view place) {
  if (!translate_ || text.empty()) return text;
  std::string key(realm);
  key += '\n';
  key += parent;
  const auto attachments = facts_.ByParent.find(key);
  if (attachments != facts_.ByParent.end()) {
    // Reset for every text, so an image never resolves against the previous parent's attachments.
    context_.Attachments = attachments->second;
  } else {
    context_.Attachments.clear();
  }
  TMarkupTranslation translation = TranslateMarkup(text, context_);
  if (translation.Text.size() > lengthLimit_) {
    // Storing the translation would fail the run; the text as written
    // loses its formatting in Trac, but nothing of what it says.
    tooLong_.push_back(PlaceName(realm, parent, place));
    return text;
  }
  ++translated_;
  if (translation.Text != text) ++changed_;
  for (const TMarkupLoss& loss : translation.Losses) {
    ++losses_;
    // Every loss is counted, but only the first kPlacesKept (5) are named.
    if (lossPlaces_.size() < kPlacesKept) {
      lossPlaces_.push_back(PlaceName(realm, parent, place) + ", line " +
                            std::to_string(loss.Line) + ": " +
                            std::string(MarkupLossName(loss.Kind)));
    }
  }
  return std::move(translation.Text);
}
