/*
 * Implements the modal dialogs with Qt's own, each run modally and returning only after it closes;
 * a cancel becomes an empty optional.
 */
#include "app/window/qt_modal_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "app/window/password_dialog.h"

std::unique_ptr<QMessageBox> MakeFailureBox(QWidget* parent, const QString& title,
                                            const QString& text, const QString& details) {
  auto box =
      std::make_unique<QMessageBox>(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  if (!details.isEmpty()) box->setDetailedText(details);
  return box;
}

void TQtModalDialogs::ShowFailure(QWidget* parent, const QString& title, const QString& text,
                                  const QString& details) {
  // The unique_ptr owns the box, so it is destroyed as soon as exec() returns.
  MakeFailureBox(parent, title, text, details)->exec();
}

std::optional<std::string> TQtModalDialogs::AskInitialPassword(QWidget* parent) {
  // The dialog lives on the stack, so Password() is read after exec() returns but before the
  // dialog goes away.
  TPasswordDialog dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Password();
}

std::optional<QString> TQtModalDialogs::ChooseDatabaseFile(QWidget* parent, const QString& title,
                                                           const QString& current) {
  // An open dialog: it offers existing files only.
  const QString chosen = QFileDialog::getOpenFileName(
      parent, title, current,
      QObject::tr("SQLite databases (*.db *.sqlite *.sqlite3);;All files (*)"));
  // getOpenFileName returns an empty string on cancel, which becomes no path.
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}
