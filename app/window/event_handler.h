#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/window/failure_words.h"

class QWidget;
class TModalDialogs;

// Runs one event handler of `window` as the toolkit runs every handler: an
// exception that leaves it is shown once as a failure box titled with the
// application title, in words (DescribeFailure with `action` and
// `storedPartly`) with its message as the detail, and the window then goes
// on as before. Exceptions do not cross the toolkit's event loop. Returns the
// failure as shown, or nothing when the handler returned.
std::optional<TFailureWords> RunEventHandler(QWidget* window, TModalDialogs& dialogs,
                                             const std::string& action, bool storedPartly,
                                             const std::function<void()>& handler);
