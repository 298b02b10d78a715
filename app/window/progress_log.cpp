#include "app/window/progress_log.h"

#include <QLabel>
#include <QProgressBar>
#include <QString>
#include <algorithm>
#include <climits>

namespace {

// QProgressBar counts in int; a larger total is scaled down.
int BarValue(long long value, long long total) {
  if (total <= INT_MAX) return static_cast<int>(value);
  return static_cast<int>(value / (total / INT_MAX + 1));
}

}  // namespace

std::string ProgressText(const char* step, long long done, long long total) {
  std::string text = std::string(step) + ": " + std::to_string(done);
  if (total > 0) text += " of " + std::to_string(total);
  return text;
}

TProgressLog::TProgressLog(QPlainTextEdit* memo, QProgressBar* bar, QLabel* step)
    : TMemoLog(memo), bar_(bar), step_(step) {}

void TProgressLog::Progress(const char* step, long long done, long long total) {
  // The name first: whoever watches the bar reads the step it belongs to.
  step_->setText(QString::fromStdString(ProgressText(step, done, total)));
  if (total > 0) {
    bar_->setRange(0, BarValue(total, total));
    bar_->setValue(BarValue(std::min(done, total), total));
  } else {
    bar_->setRange(0, 0);  // busy, without a known end
  }
  LetWindowPaint();
}

void TProgressLog::Start() {
  bar_->setRange(0, 1);
  bar_->setValue(0);
  step_->setText(QStringLiteral("Starting"));
  LetWindowPaint();
}

void TProgressLog::Finish(bool completed) {
  if (completed) {
    bar_->setRange(0, 1);
    bar_->setValue(1);
    step_->setText(QStringLiteral("Done"));
  } else if (bar_->maximum() == 0) {
    bar_->setRange(0, 1);  // a busy bar stops moving
    bar_->setValue(0);
  }
}
