#include "app/window/qt_modal_dialogs.h"

#include <QMessageBox>

#include "app/window/password_dialog.h"

std::unique_ptr<QMessageBox> MakeFailureBox(QWidget* parent, const QString& title,
                                            const QString& text) {
  auto box =
      std::make_unique<QMessageBox>(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  return box;
}

void TQtModalDialogs::ShowFailure(QWidget* parent, const QString& title, const QString& text) {
  MakeFailureBox(parent, title, text)->exec();
}

std::optional<std::string> TQtModalDialogs::AskInitialPassword(QWidget* parent) {
  TPasswordDialog dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Password();
}
