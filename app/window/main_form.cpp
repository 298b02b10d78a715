/*
 * Builds the main window: path fields for the two databases, a convert button, three diagnostic
 * buttons, a progress bar, a step label, a log memo and a status line. Every button click goes
 * through RunClick. RunClick disables the controls and runs the handler inside RunEventHandler, so
 * that a throw becomes a failure box. It flushes the log either way, then puts the failure words
 * or the handler's doneStatus_ on the status line. Handlers read the paths from the fields at
 * click time, not from the settings the form started with.
 */
#include "app/window/main_form.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "app/window/event_handler.h"
#include "app/window/modal_dialogs.h"
#include "convert/run_conversion.h"
#include "diagnostics/diagnostics.h"

namespace {

// Only the starting size; the layout's minimum size still applies.
const QSize kStartSize(780, 580);

QPushButton* MakeButton(const QString& caption, const QString& tip) {
  auto* button = new QPushButton(caption);
  button->setToolTip(tip);
  return button;
}

QLineEdit* MakePathField(const std::string& path, const QString& tip) {
  auto* field = new QLineEdit(QString::fromStdString(path));
  field->setToolTip(tip);
  // A floor of 360 pixels; column 1 of the grid stretches the field beyond it.
  field->setMinimumWidth(360);
  return field;
}

QPlainTextEdit* MakeMemo() {
  auto* memo = new QPlainTextEdit;
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Tab moves on to the next control instead of typing a tab into the log.
  memo->setTabChangesFocus(true);
  return memo;
}

QProgressBar* MakeProgressBar() {
  auto* bar = new QProgressBar;
  // A range of 0..1 at value 0 shows an empty bar before any run.
  bar->setRange(0, 1);
  bar->setValue(0);
  bar->setTextVisible(true);
  return bar;
}

QLabel* MakeSelectableLabel(const QString& text) {
  auto* label = new QLabel(text);
  // Selectable, so the folder path can be copied, but not editable.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

// log_ takes Memo1, ProgressBar and StepLabel, so they are built before it only if they are
// declared before it in the class, whatever the order of this list.
TForm1::TForm1(const TConversionSettings& settings, TModalDialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      SourceEdit(MakePathField(settings.SourcePath,
                               tr("The CVSTrac database to convert; it is only read"))),
      SourceChooseButton(MakeButton(tr("Choose..."), tr("Choose the CVSTrac database"))),
      TargetEdit(MakePathField(settings.TargetPath,
                               tr("The database of an initialised Trac environment; the "
                                  "conversion clears the tables it fills"))),
      TargetChooseButton(MakeButton(tr("Choose..."), tr("Choose the Trac database"))),
      SideFolderLabel(MakeSelectableLabel(QDir::currentPath())),
      Button1(MakeButton(tr("Convert"),
                         tr("Convert the CVSTrac database into the Trac database; asks for the "
                            "initial password of the converted accounts"))),
      Diagnostics(new QGroupBox(tr("Diagnostics"))),
      Button2(MakeButton(tr("Trac ticket columns"),
                         tr("Log the kinds of the first five columns of the first ticket of the "
                            "Trac database (0 NULL, 1 integer, 2 float, 3 text, 4 blob)"))),
      Button3(MakeButton(tr("CVSTrac priorities"),
                         tr("Log how many distinct priorities the CVSTrac tickets have, then "
                            "at most nine of them"))),
      Button4(MakeButton(tr("MD5 check"),
                         tr("Log a known MD5 digest and the one the built-in routine computes; "
                            "equal lines mean the routine is right"))),
      ProgressBar(MakeProgressBar()),
      StepLabel(new QLabel(tr("Not started"))),
      Memo1(MakeMemo()),
      StatusLine(new QLabel(tr("Ready"))),
      settings_(settings),
      dialogs_(dialogs),
      log_(Memo1, ProgressBar, StepLabel) {
  setWindowTitle(tr("CVSTrac to Trac Conversion"));

  auto* databases = new QGroupBox(tr("Databases"));
  auto* fields = new QGridLayout(databases);
  fields->addWidget(new QLabel(tr("CVSTrac database (read):")), 0, 0);
  fields->addWidget(SourceEdit, 0, 1);
  fields->addWidget(SourceChooseButton, 0, 2);
  fields->addWidget(new QLabel(tr("Trac database (written):")), 1, 0);
  fields->addWidget(TargetEdit, 1, 1);
  fields->addWidget(TargetChooseButton, 1, 2);
  fields->addWidget(new QLabel(tr("Side files go to:")), 2, 0);
  // Spans columns 1 and 2, since the side folder has no choose button.
  fields->addWidget(SideFolderLabel, 2, 1, 1, 2);
  SideFolderLabel->setToolTip(
      tr("Trac.ini.custom, trac-admin.commands, passwd and the attachment files are written "
         "to the current folder"));
  // Only the path column takes extra width.
  fields->setColumnStretch(1, 1);

  auto* checks = new QHBoxLayout(Diagnostics);
  checks->addWidget(Button2);
  checks->addWidget(Button3);
  checks->addWidget(Button4);

  Button1->setDefault(true);
  // One and a half times a diagnostic button's hinted height, e.g. 24 pixels give 36.
  Button1->setMinimumHeight(Button2->sizeHint().height() * 3 / 2);
  auto* commands = new QHBoxLayout;
  commands->addWidget(Button1, 0, Qt::AlignBottom);
  // The stretch pushes the diagnostics group to the right edge.
  commands->addStretch(1);
  commands->addWidget(Diagnostics);

  auto* progress = new QHBoxLayout;
  progress->addWidget(ProgressBar, 1);
  progress->addWidget(StepLabel, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(databases);
  layout->addLayout(commands);
  layout->addLayout(progress);
  // Stretch 1 gives the memo all the extra height when the window grows.
  layout->addWidget(Memo1, 1);
  layout->addWidget(StatusLine);
  resize(kStartSize);

  // The tab order follows the form from top to bottom; the labels take no focus.
  setTabOrder(SourceEdit, SourceChooseButton);
  setTabOrder(SourceChooseButton, TargetEdit);
  setTabOrder(TargetEdit, TargetChooseButton);
  setTabOrder(TargetChooseButton, Button1);
  setTabOrder(Button1, Button2);
  setTabOrder(Button2, Button3);
  setTabOrder(Button3, Button4);
  setTabOrder(Button4, Memo1);
  // Convert is the default button and starts with focus, so Enter runs it.
  Button1->setFocus();

  connect(SourceChooseButton, &QPushButton::clicked, this,
          [this] { ChooseDatabase(SourceEdit, tr("CVSTrac database")); });
  connect(TargetChooseButton, &QPushButton::clicked, this,
          [this] { ChooseDatabase(TargetEdit, tr("Trac database")); });
  // Only the conversion passes true, so only its failure adds the sentence that stored data stays.
  connect(Button1, &QPushButton::clicked, this,
          [this] { RunClick(&TForm1::Button1Click, "The conversion", true); });
  connect(Button2, &QPushButton::clicked, this,
          [this] { RunClick(&TForm1::Button2Click, "The check of the Trac tickets", false); });
  connect(Button3, &QPushButton::clicked, this,
          [this] { RunClick(&TForm1::Button3Click, "The list of CVSTrac priorities", false); });
  connect(Button4, &QPushButton::clicked, this,
          [this] { RunClick(&TForm1::Button4Click, "The MD5 check", false); });
}

TConversionSettings TForm1::CurrentSettings() const {
  // Starts from the settings given at construction, so values without a field on the form pass
  // through unchanged.
  TConversionSettings settings = settings_;
  settings.SourcePath = SourceEdit->text().toStdString();
  settings.TargetPath = TargetEdit->text().toStdString();
  return settings;
}

void TForm1::Button1Click() {
  TConversionSettings run = CurrentSettings();
  // Both files are looked at before the password is asked for: a mistyped
  // path is told at once, and nothing is created.
  RequireExistingDatabase(run.SourcePath, "source");
  RequireExistingDatabase(run.TargetPath, "target");
  RequireDistinctDatabases(run);
  const std::optional<std::string> password = dialogs_.AskInitialPassword(this);
  // A cancel is not a failure: the status says nothing was changed, and no log run starts.
  if (!password) {
    doneStatus_ = tr("Conversion cancelled: no initial password given; nothing was changed");
    return;
  }
  run.InitialPassword = *password;
  // Started only after every check and the password, so a refusal leaves the progress display as
  // it was.
  log_.Start();
  try {
    RunConversion(log_, run);
  } catch (...) {
    log_.Finish(false);
    throw;
  }
  log_.Finish(true);
  // The folder named is the label's text, the current folder at the time the form was built.
  doneStatus_ = tr("Conversion completed; the side files are in %1").arg(SideFolderLabel->text());
}

void TForm1::Button2Click() {
  const TConversionSettings run = CurrentSettings();
  RequireExistingDatabase(run.TargetPath, "target");
  RunTestCommand(log_, run.TargetPath);
  doneStatus_ = tr("The Trac tickets' column kinds are in the log");
}

void TForm1::Button3Click() {
  const TConversionSettings run = CurrentSettings();
  RequireExistingDatabase(run.SourcePath, "source");
  RunShowPrioritiesCommand(log_, run.SourcePath);
  doneStatus_ = tr("The CVSTrac priorities are in the log");
}

void TForm1::Button4Click() {
  // It needs no database, so no file check comes before it.
  RunMd5TestCommand(log_);
  doneStatus_ = tr("The MD5 check is in the log: two equal lines mean the routine is right");
}

void TForm1::ChooseDatabase(QLineEdit* field, const QString& title) {
  const std::optional<QString> chosen = dialogs_.ChooseDatabaseFile(this, title, field->text());
  // A cancelled dialog leaves the field as it was.
  if (chosen) field->setText(*chosen);
}

void TForm1::SetBusy(bool busy) {
  // Every input control is disabled, so no second command can start during one; the memo stays
  // usable.
  for (QWidget* control :
       std::initializer_list<QWidget*>{SourceEdit, SourceChooseButton, TargetEdit,
                                       TargetChooseButton, Button1, Button2, Button3, Button4}) {
    control->setEnabled(!busy);
  }
}

void TForm1::RunClick(void (TForm1::*handler)(), const std::string& action, bool writes) {
  // Kept before the controls are disabled, since a disabled widget loses focus; it gets focus back
  // at the end.
  QWidget* focused = focusWidget();
  SetBusy(true);
  // Cleared first, so a text from an earlier click is never shown for this one.
  doneStatus_.clear();
  StatusLine->setText(tr("Working..."));
  // The diagnostics never flush, and a failure leaves lines behind: the whole
  // log is in the memo before the failure box or the next command.
  const std::optional<TFailureWords> failure =
      RunEventHandler(this, dialogs_, action, writes, [this, handler] {
        try {
          (this->*handler)();
        } catch (...) {
          // Flushed before the rethrow, so the failure box finds every logged line already in the
          // memo.
          log_.Flush();
          throw;
        }
        log_.Flush();
      });
  // The failure words win; otherwise the text the handler left is shown.
  StatusLine->setText(failure ? QString::fromStdString(failure->words) : doneStatus_);
  SetBusy(false);
  if (focused != nullptr) focused->setFocus();
}
