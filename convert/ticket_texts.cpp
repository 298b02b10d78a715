/*
 * Shapes ticket values for Trac: wiki texts go through the markup translator only when it
 * translates, and a parent field becomes a "#N" link or stays as text.
 */
#include "convert/ticket_texts.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "convert/numbers.h"
#include "convert/text_utils.h"

std::string TicketWikiText(TMarkupTexts& markup, std::string text, const std::string& ticket,
                           std::string_view place) {
  // Kept texts are moved on, not copied.
  if (!markup.Translates()) return text;
  return markup.Text(std::move(text), "ticket", ticket, place);
}

std::string ParentTicketValue(const std::string& derivedfrom) {
  const std::optional<std::int32_t> number = LooseNumberValue(derivedfrom);
  // Zero or a negative number names no parent and gives empty.
  if (number) return *number > 0 ? "#" + std::to_string(*number) : std::string();
  return HasCharAboveSpace(derivedfrom) ? derivedfrom : std::string();
}
