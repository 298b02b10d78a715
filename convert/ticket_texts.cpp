#include "convert/ticket_texts.h"

#include <cstdint>
#include <optional>

#include "convert/numbers.h"
#include "convert/text_utils.h"

std::string TicketWikiText(const std::string& text) { return text; }

std::string ParentTicketValue(const std::string& derivedfrom) {
  const std::optional<std::int32_t> number = LooseNumberValue(derivedfrom);
  if (number) return *number > 0 ? "#" + std::to_string(*number) : std::string();
  return HasCharAboveSpace(derivedfrom) ? derivedfrom : std::string();
}
