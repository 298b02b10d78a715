#include "app/window/memo_log.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace {

constexpr qint64 kPaintIntervalMs = 40;

}  // namespace

void TMemoLog::Append(const std::string& line) {
  memo_->appendPlainText(QString::fromStdString(line));
  QScrollBar* scroll = memo_->verticalScrollBar();
  scroll->setValue(scroll->maximum());
  LetWindowPaint();
}

void TMemoLog::LetWindowPaint() {
  if (sincePaint_.isValid() && sincePaint_.elapsed() < kPaintIntervalMs) return;
  // Paint and window-system events only: clicks and keys stay queued, so no
  // other command can start inside this one.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  sincePaint_.start();
}
