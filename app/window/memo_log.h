#pragma once

#include <QElapsedTimer>
#include <string>

#include "convert/log.h"

class QPlainTextEdit;

// The log as the window shows it, each line a new last line of the memo as
// ShownLine shows it, scrolled into view. A command runs on the window's thread, so while lines
// arrive the window gets a chance to paint now and then (no oftener than every
// few tens of milliseconds); user input waits until the command has ended.
//
// A run logs hundreds of thousands of lines, and the memo's cost is per edit
// and per paragraph rather than per character: lines wait and go into the
// memo as one edit at Flush() and before each paint (so a command that never
// flushes still shows its progress), several lines to a paragraph with a line
// break between them; the memo's text reads back one line per logged line
// all the same. The memo scrolls to its end before it next paints. The memo
// is never cleared or read back.
class TMemoLog : public TLog {
 public:
  explicit TMemoLog(QPlainTextEdit* memo) : memo_(memo) {}

  void Append(const std::string& line) override;
  void Flush() override;

 protected:
  // Lets the window paint, no oftener than every few tens of milliseconds.
  void LetWindowPaint();
  // Brings what the window shows up to date just before it paints; the
  // memo's waiting lines are shown whatever a subclass adds.
  virtual void BeforePaint() {}

 private:
  void ShowWaiting();

  QPlainTextEdit* memo_;
  std::string waiting_;  // UTF-8, lines joined by their separators
  int waitingLines_ = 0;
  QElapsedTimer sincePaint_;
};
