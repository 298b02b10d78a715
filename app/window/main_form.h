#pragma once

#include <QWidget>
#include <string>

#include "app/window/progress_log.h"
#include "convert/conversion_settings.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TModalDialogs;

// The main window: the two databases in fields with a chooser each, the
// folder that receives the side files, the conversion (Button1) with its
// progress and the step in progress, the three diagnostics grouped apart
// (Button2 to Button4), the log (Memo1) and a status line. Everything runs on
// the window's thread, one command at a time. No command creates a database
// file: a missing one is reported. The creator passes the starting settings
// (the program: devel.db and trac.db of the current directory; tests their
// own). Dialogs go through `dialogs`, which must outlive the window.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  TForm1(const TConversionSettings& settings, TModalDialogs& dialogs, QWidget* parent = nullptr);

  // The click handlers. A failure leaves them as an exception; a click shows
  // it in the failure box, in words with the message as its detail.
  void Button1Click();  // convert: checks both databases, asks for the password, converts
  void Button2Click();  // the column kinds of the Trac database's first ticket
  void Button3Click();  // the CVSTrac database's priorities
  void Button4Click();  // the check of the MD5 routine

  // The settings of the next command: the paths in the fields.
  TConversionSettings CurrentSettings() const;

  QLineEdit* SourceEdit;
  QPushButton* SourceChooseButton;
  QLineEdit* TargetEdit;
  QPushButton* TargetChooseButton;
  QLabel* SideFolderLabel;
  QPushButton* Button1;
  QGroupBox* Diagnostics;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;
  QProgressBar* ProgressBar;
  QLabel* StepLabel;
  QPlainTextEdit* Memo1;
  QLabel* StatusLine;

 private:
  // Runs a handler for a click, with the controls disabled until it and its
  // failure box, if any, are done. Every line it logged is in the memo
  // before the box shows; the status line tells how it ended. `action` names
  // what the handler does ("The conversion"); `writes` when it stores into
  // the Trac database step by step.
  void RunClick(void (TForm1::*handler)(), const std::string& action, bool writes);
  void ChooseDatabase(QLineEdit* field, const QString& title);
  void SetBusy(bool busy);

  const TConversionSettings settings_;
  TModalDialogs& dialogs_;
  TProgressLog log_;
  QString doneStatus_;  // what the status line says when the handler returns
};
