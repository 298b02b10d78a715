/*
 * Wraps one event handler of the window. Any std::exception that leaves it becomes failure words,
 * which are shown in a modal failure box under the application's name and returned, and it never
 * reaches the event loop.
 */
#include "app/window/event_handler.h"

#include <QCoreApplication>
#include <QString>
#include <exception>

#include "app/window/modal_dialogs.h"

std::optional<TFailureWords> RunEventHandler(QWidget* window, TModalDialogs& dialogs,
                                             const std::string& action, bool storedPartly,
                                             const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& failure) {
    TFailureWords words = DescribeFailure(failure, action, storedPartly);
    dialogs.ShowFailure(window, QCoreApplication::applicationName(),
                        QString::fromStdString(words.words), QString::fromStdString(words.details));
    return words;
  }
  return std::nullopt;
}
