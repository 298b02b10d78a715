#include "app/window/memo_log.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QString>
#include <QTextCursor>
#include <QTimer>

#include "convert/shown_line.h"

namespace {

constexpr qint64 kPaintIntervalMs = 40;

// A paragraph costs the memo about as much as a few hundred characters, while
// one of many lines is laid out whole whenever any of it shows: sixteen lines
// measured fastest.
constexpr int kLinesPerParagraph = 16;

// U+2028 in UTF-8: a line break inside a paragraph, read back as '\n'.
constexpr char kLineBreak[] = "\xE2\x80\xA8";

void ScrollToEnd(QPlainTextEdit* memo) {
  QScrollBar* scroll = memo->verticalScrollBar();
  scroll->setValue(scroll->maximum());
}

}  // namespace

void TMemoLog::Append(const std::string& line) {
  if (waitingLines_ > 0) waiting_ += waitingLines_ % kLinesPerParagraph == 0 ? "\n" : kLineBreak;
  AppendShownLine(waiting_, line);
  ++waitingLines_;
  LetWindowPaint();
}

void TMemoLog::Flush() {
  ShowWaiting();
  LetWindowPaint();
}

void TMemoLog::ShowWaiting() {
  if (waitingLines_ == 0) return;
  QTextCursor end(memo_->document());
  // Inside the edit block the move does not lay out the last paragraph.
  end.beginEditBlock();
  end.movePosition(QTextCursor::End);
  if (!memo_->document()->isEmpty()) end.insertBlock();
  end.insertText(QString::fromStdString(waiting_));
  end.endEditBlock();
  waiting_.clear();
  waitingLines_ = 0;
  // Scrolling lays out the lines that come into view: done once before the
  // window next paints rather than for every group, also when the command
  // ends without another paint of its own.
  QTimer::singleShot(0, memo_, [memo = memo_] { ScrollToEnd(memo); });
}

void TMemoLog::LetWindowPaint() {
  if (sincePaint_.isValid() && sincePaint_.elapsed() < kPaintIntervalMs) return;
  BeforePaint();
  ShowWaiting();
  ScrollToEnd(memo_);
  // Paint and window-system events only: clicks and keys stay queued, so no
  // other command can start inside this one.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  sincePaint_.start();
}
