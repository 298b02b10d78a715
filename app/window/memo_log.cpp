#include "app/window/memo_log.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QString>

namespace {

constexpr qint64 kPaintIntervalMs = 40;

// Each paragraph costs the memo about as much as a few hundred characters,
// while a paragraph of many lines is laid out whole whenever any of it shows:
// a handful of lines each measured fastest.
constexpr int kLinesPerParagraph = 8;

// U+2028 in UTF-8: a line break inside a paragraph, read back as '\n'.
constexpr char kLineBreak[] = "\xE2\x80\xA8";

}  // namespace

void TMemoLog::Append(const std::string& line) {
  if (waitingLines_ > 0) waiting_ += waitingLines_ % kLinesPerParagraph == 0 ? "\n" : kLineBreak;
  waiting_ += line;
  ++waitingLines_;
  LetWindowPaint();
}

void TMemoLog::Flush() {
  ShowWaiting();
  LetWindowPaint();
}

void TMemoLog::ShowWaiting() {
  if (waitingLines_ == 0) return;
  memo_->appendPlainText(QString::fromStdString(waiting_));
  waiting_.clear();
  waitingLines_ = 0;
  QScrollBar* scroll = memo_->verticalScrollBar();
  scroll->setValue(scroll->maximum());
}

void TMemoLog::LetWindowPaint() {
  if (sincePaint_.isValid() && sincePaint_.elapsed() < kPaintIntervalMs) return;
  ShowWaiting();
  // Paint and window-system events only: clicks and keys stay queued, so no
  // other command can start inside this one.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  sincePaint_.start();
}
