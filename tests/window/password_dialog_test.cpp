/*
 * Checks the password dialog through its widgets: Ok is enabled only when both entries match
 * exactly and are not empty, both entries are masked, Password() returns UTF-8 bytes, and Ok or
 * Cancel sets the dialog's result.
 */
#include "app/window/password_dialog.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

TEST(PasswordDialog, OkOnlyWhenBothEntriesAgreeAndAreNotEmpty) {
  // Matching is exact, so case and a trailing space both count, and a lone space passes because
  // the cases expect only emptiness to be refused.
  const struct {
    const char* password;
    const char* repeated;
    bool ok;
  } cases[] = {
      {"", "", false},
      {"secret", "", false},
      {"", "secret", false},
      {"secret", "Secret", false},
      {"secret", "secret ", false},
      {"secret", "secret", true},
      {" ", " ", true},
  };
  for (const auto& c : cases) {
    // A fresh dialog per case keeps one case's entries from reaching the next.
    TPasswordDialog dialog;
    dialog.PasswordEdit->setText(QString::fromUtf8(c.password));
    dialog.RepeatEdit->setText(QString::fromUtf8(c.repeated));
    EXPECT_EQ(dialog.Buttons->button(QDialogButtonBox::Ok)->isEnabled(), c.ok)
        << '"' << c.password << "\" / \"" << c.repeated << '"';
  }
}

TEST(PasswordDialog, EntriesAreMaskedAndThePasswordComesAsUtf8) {
  TPasswordDialog dialog;
  EXPECT_EQ(dialog.PasswordEdit->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.RepeatEdit->echoMode(), QLineEdit::Password);
  dialog.PasswordEdit->setText(QStringLiteral("pässwört€"));
  dialog.RepeatEdit->setText(QStringLiteral("pässwört€"));
  // ä and ö take two bytes each and € three, so the expected string is 13 bytes.
  EXPECT_EQ(dialog.Password(), "p\xC3\xA4ssw\xC3\xB6rt\xE2\x82\xAC");
}

TEST(PasswordDialog, OkAcceptsAndCancelRejects) {
  TPasswordDialog accepted;
  accepted.PasswordEdit->setText(QStringLiteral("secret"));
  accepted.RepeatEdit->setText(QStringLiteral("secret"));
  accepted.Buttons->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(accepted.result(), QDialog::Accepted);

  TPasswordDialog cancelled;
  cancelled.PasswordEdit->setText(QStringLiteral("secret"));
  cancelled.RepeatEdit->setText(QStringLiteral("secret"));
  cancelled.Buttons->button(QDialogButtonBox::Cancel)->click();
  EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}
