#pragma once

#include <optional>
#include <string>

class QString;
class QWidget;

// The modal dialogs the window opens. Abstract so that tests can answer or
// record them without a dialog ever waiting for a click; TQtModalDialogs is
// the real implementation.
class TModalDialogs {
 public:
  virtual ~TModalDialogs() = default;

  // A failure: a box with the stop icon and one OK button, shown until it is
  // closed. `text` says it in words; `details`, when not empty, is the
  // technical message, shown on demand.
  virtual void ShowFailure(QWidget* parent, const QString& title, const QString& text,
                           const QString& details) = 0;

  // Asks for the initial password of the converted accounts. Returns its
  // UTF-8 bytes, or nothing when the user cancels.
  virtual std::optional<std::string> AskInitialPassword(QWidget* parent) = 0;

  // Asks for an existing database file, starting at `current`. Returns its
  // path, or nothing when the user cancels. Never creates a file.
  virtual std::optional<QString> ChooseDatabaseFile(QWidget* parent, const QString& title,
                                                    const QString& current) = 0;
};
