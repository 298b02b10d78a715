/*
 * Builds the password dialog: one prompt above two masked fields in a form, with OK and Cancel
 * beneath. Every edit of either field rechecks whether OK may be pressed. The constructor runs the
 * same check once, so OK starts disabled while both fields are empty.
 */
#include "app/window/password_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* MaskedEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

}  // namespace

TPasswordDialog::TPasswordDialog(QWidget* parent)
    : QDialog(parent),
      PasswordEdit(MaskedEdit(this)),
      RepeatEdit(MaskedEdit(this)),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  setWindowTitle(QCoreApplication::applicationName());
  auto* fields = new QFormLayout;
  fields->addRow(tr("Password:"), PasswordEdit);
  fields->addRow(tr("Repeat it:"), RepeatEdit);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Initial password of every converted account:"), this));
  layout->addLayout(fields);
  layout->addWidget(Buttons);

  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(PasswordEdit, &QLineEdit::textChanged, this, &TPasswordDialog::UpdateOkButton);
  connect(RepeatEdit, &QLineEdit::textChanged, this, &TPasswordDialog::UpdateOkButton);
  UpdateOkButton();
}

// QString::toStdString gives the UTF-8 bytes; OK is enabled only while the repeat field matches.
std::string TPasswordDialog::Password() const { return PasswordEdit->text().toStdString(); }

void TPasswordDialog::UpdateOkButton() {
  const QString password = PasswordEdit->text();
  // An empty first entry keeps OK disabled even when the repeat is empty too.
  Buttons->button(QDialogButtonBox::Ok)
      ->setEnabled(!password.isEmpty() && password == RepeatEdit->text());
}
