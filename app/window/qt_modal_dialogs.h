#pragma once

#include <memory>

#include "app/window/modal_dialogs.h"

class QMessageBox;

// The real dialogs: a QMessageBox for failures, TPasswordDialog for the
// initial password, QFileDialog for a database. All run modal until closed.
class TQtModalDialogs : public TModalDialogs {
 public:
  void ShowFailure(QWidget* parent, const QString& title, const QString& text,
                   const QString& details) override;
  std::optional<std::string> AskInitialPassword(QWidget* parent) override;
  std::optional<QString> ChooseDatabaseFile(QWidget* parent, const QString& title,
                                            const QString& current) override;
};

// The failure box as ShowFailure shows it, not yet shown. The text is taken
// as plain text: messages quote SQL, which may look like markup. Details,
// when there are any, sit behind the box's "Show Details..." button.
std::unique_ptr<QMessageBox> MakeFailureBox(QWidget* parent, const QString& title,
                                            const QString& text, const QString& details);
