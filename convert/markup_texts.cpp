#include "convert/markup_texts.h"

#include <utility>

#include "convert/markup/markup_translation.h"

void TMarkupTexts::SetFacts(TMarkupFacts facts) {
  facts_ = std::move(facts);
  context_.LargestTicket = facts_.LargestTicket;
  context_.LargestCheckin = facts_.LargestCheckin;
  context_.AttachmentsByNumber = &facts_.ByNumber;
}

std::string TMarkupTexts::Text(const std::string& text, std::string_view realm,
                               const std::string& parent, std::string_view place) {
  if (!translate_ || text.empty()) return text;
  std::string key(realm);
  key += '\n';
  key += parent;
  const auto attachments = facts_.ByParent.find(key);
  if (attachments != facts_.ByParent.end()) {
    context_.Attachments = attachments->second;
  } else {
    context_.Attachments.clear();
  }
  TMarkupTranslation translation = TranslateMarkup(text, context_);
  ++translated_;
  if (translation.Text != text) ++changed_;
  for (const TMarkupLoss& loss : translation.Losses) {
    ++losses_;
    if (lossPlaces_.size() < kPlacesKept) {
      lossPlaces_.push_back((realm == "wiki" ? "wiki page " : "ticket ") + parent + " " +
                            std::string(place) + ", line " + std::to_string(loss.Line) + ": " +
                            std::string(MarkupLossName(loss.Kind)));
    }
  }
  return std::move(translation.Text);
}
