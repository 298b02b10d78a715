#pragma once

#include <string>
#include <string_view>

namespace markup {

// The inside of an <html>...</html> block as CVSTrac shows it: a tag whose
// name and attributes are all on CVSTrac's allow-list stays as it is; any
// other tag has its "<" written as "&lt;", so it shows as text. Everything
// else, entities included, passes as HTML.
std::string RestrictedHtml(std::string_view html);

}  // namespace markup
