#pragma once

#include <QDialog>
#include <string>

class QDialogButtonBox;
class QLineEdit;

// Asks for the initial password of the converted accounts: entered twice,
// masked, and OK only while both entries agree and are not empty. The
// password is never shown; Password() gives its UTF-8 bytes.
class TPasswordDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TPasswordDialog(QWidget* parent = nullptr);

  std::string Password() const;

  QLineEdit* PasswordEdit;
  QLineEdit* RepeatEdit;
  QDialogButtonBox* Buttons;

 private:
  void UpdateOkButton();
};
