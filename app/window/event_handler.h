#pragma once

#include <functional>

class QWidget;
class TModalDialogs;

// Runs one event handler of `window` as the toolkit runs every handler: an
// exception that leaves it is shown once as a failure box titled with the
// application title, with its message as the user sees it, and the window
// then goes on as before. Exceptions do not cross the toolkit's event loop.
void RunEventHandler(QWidget* window, TModalDialogs& dialogs, const std::function<void()>& handler);
