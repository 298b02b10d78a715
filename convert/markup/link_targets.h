#pragma once

#include <string>
#include <string_view>

#include "convert/markup/markup_context.h"

// Trac link texts for CVSTrac's links: targets quoted where Trac would end
// or split them, labels that Trac shows exactly as given.
namespace markup {

// "[target label]"; empty when no quoting lets Trac show `label` exactly
// (it holds "]" and both kinds of quote).
std::string ExplicitLink(std::string_view target, std::string_view label);

// "wiki:Name", quoted when the name holds what would end a target; empty
// when it cannot be quoted.
std::string WikiTarget(std::string_view page);

// The Trac target of a CVSTrac page addressed relative to CVSTrac's own
// address ("wiki?p=X", "tktview?tn=N", "attach_get/N/name" ...); empty when
// Trac has no counterpart.
std::string RelativeTarget(std::string_view url, const TMarkupContext& context);

// A URL as a link target: "]" would end it, so it is written
// percent-encoded, which addresses the same; in a macro argument (`inMacro`)
// so is ",".
std::string UrlTarget(std::string_view url, bool inMacro = false);

}  // namespace markup
