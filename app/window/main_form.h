#pragma once

#include <QWidget>

#include "app/window/memo_log.h"
#include "convert/conversion_settings.h"

class QPlainTextEdit;
class QPushButton;
class TModalDialogs;

// The main window: the log (Memo1) and four buttons that run the conversion
// and the three diagnostic commands on the window's thread, one at a time.
// The controls keep their designed places when the window is resized. The
// settings (database paths) come from the creator: the program passes the
// files beside the executable, tests pass their own. Dialogs go through
// `dialogs`, which must outlive the window.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  TForm1(const TConversionSettings& settings, TModalDialogs& dialogs, QWidget* parent = nullptr);

  // The click handlers. A failure leaves them as an exception; a click shows
  // it in the failure box (RunEventHandler).
  void Button1Click();  // "convert": asks for the initial password, then converts
  void Button2Click();  // "test"
  void Button3Click();  // "show priorities"
  void Button4Click();  // "md5 test"

  QPlainTextEdit* Memo1;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;

 private:
  // Runs a handler for a click, with the buttons disabled until it and its
  // failure box, if any, are done. Every line it logged is in the memo
  // before the box shows.
  void RunClick(void (TForm1::*handler)());

  const TConversionSettings settings_;
  TModalDialogs& dialogs_;
  TMemoLog log_;
};
