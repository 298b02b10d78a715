#include "app/window/main_form.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <array>
#include <optional>

#include "app/window/event_handler.h"
#include "app/window/form_font.h"
#include "app/window/modal_dialogs.h"
#include "app/window/outer_geometry.h"
#include "convert/run_conversion.h"
#include "diagnostics/diagnostics.h"

namespace {

// Designed for 96 pixels per inch; the window's rectangle is its outer one.
const QRect kWindowRect(192, 114, 591, 449);
const QRect kMemoRect(24, 56, 537, 337);
constexpr int kButtonTop = 16;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

QPushButton* MakeButton(QWidget* form, const char* caption, int left) {
  auto* button = new QPushButton(QString::fromLatin1(caption), form);
  button->setGeometry(left, kButtonTop, kButtonWidth, kButtonHeight);
  return button;
}

QPlainTextEdit* MakeMemo(QWidget* form) {
  auto* memo = new QPlainTextEdit(form);
  memo->setGeometry(kMemoRect);
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // No scroll bars, as designed; the wheel and the keys still scroll.
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves on to the buttons instead of typing a tab into the log.
  memo->setTabChangesFocus(true);
  return memo;
}

void UseButtonFaceBackground(QWidget* form) {
  QPalette palette = form->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  form->setPalette(palette);
  form->setAutoFillBackground(true);
}

}  // namespace

TForm1::TForm1(const TConversionSettings& settings, TModalDialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      Memo1(MakeMemo(this)),
      Button1(MakeButton(this, "convert", 32)),
      Button2(MakeButton(this, "test", 160)),
      Button3(MakeButton(this, "show priorities", 264)),
      Button4(MakeButton(this, "md5 test", 368)),
      settings_(settings),
      dialogs_(dialogs),
      log_(Memo1) {
  setWindowTitle(QStringLiteral("CVSTRAC to TRAC Conversion"));
  UseButtonFaceBackground(this);
  setFont(ChooseFormFont({Button1->text(), Button2->text(), Button3->text(), Button4->text()},
                         *Button1));
  KeepOuterGeometry(this, kWindowRect);

  setTabOrder(Memo1, Button1);
  setTabOrder(Button1, Button2);
  setTabOrder(Button2, Button3);
  setTabOrder(Button3, Button4);
  Memo1->setFocus();

  connect(Button1, &QPushButton::clicked, this, [this] { RunClick(&TForm1::Button1Click); });
  connect(Button2, &QPushButton::clicked, this, [this] { RunClick(&TForm1::Button2Click); });
  connect(Button3, &QPushButton::clicked, this, [this] { RunClick(&TForm1::Button3Click); });
  connect(Button4, &QPushButton::clicked, this, [this] { RunClick(&TForm1::Button4Click); });
}

void TForm1::Button1Click() {
  const std::optional<std::string> password = dialogs_.AskInitialPassword(this);
  if (!password) return;
  TConversionSettings run = settings_;
  run.InitialPassword = *password;
  RunConversion(log_, run);
}

void TForm1::Button2Click() { RunTestCommand(log_, settings_.TargetPath); }

void TForm1::Button3Click() { RunShowPrioritiesCommand(log_, settings_.SourcePath); }

void TForm1::Button4Click() { RunMd5TestCommand(log_); }

void TForm1::RunClick(void (TForm1::*handler)()) {
  const std::array buttons{Button1, Button2, Button3, Button4};
  QWidget* focused = focusWidget();
  for (QPushButton* button : buttons) button->setEnabled(false);
  // The diagnostics never flush, and a failure leaves lines behind: the whole
  // log is in the memo before the failure box or the next command.
  RunEventHandler(this, dialogs_, [this, handler] {
    try {
      (this->*handler)();
    } catch (...) {
      log_.Flush();
      throw;
    }
    log_.Flush();
  });
  for (QPushButton* button : buttons) button->setEnabled(true);
  if (focused != nullptr) focused->setFocus();
}
