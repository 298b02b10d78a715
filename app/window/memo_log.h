#pragma once

#include <QElapsedTimer>

#include "convert/log.h"

class QPlainTextEdit;

// The log as the window shows it: each line appended as one new last line of
// the memo, scrolled into view. A command runs on the window's thread, so
// while lines arrive the window gets a chance to paint now and then (no
// oftener than every few tens of milliseconds); user input waits until the
// command has ended. The memo is never cleared or read back.
class TMemoLog : public TLog {
 public:
  explicit TMemoLog(QPlainTextEdit* memo) : memo_(memo) {}

  void Append(const std::string& line) override;

 private:
  void LetWindowPaint();

  QPlainTextEdit* memo_;
  QElapsedTimer sincePaint_;
};
