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
  const bool newStep = stepName_ != step;
  if (newStep) stepName_ = step;
  done_ = done;
  total_ = total;
  progressShown_ = false;
  if (newStep || (total > 0 && done >= total)) ShowProgress();
  LetWindowPaint();
}

void TProgressLog::BeforePaint() { ShowProgress(); }

void TProgressLog::ShowProgress() {
  if (progressShown_) return;
  progressShown_ = true;
  // The name first: whoever watches the bar reads the step it belongs to.
  step_->setText(QString::fromStdString(ProgressText(stepName_.c_str(), done_, total_)));
  if (total_ > 0) {
    bar_->setRange(0, BarValue(total_, total_));
    bar_->setValue(BarValue(std::min(done_, total_), total_));
  } else {
    bar_->setRange(0, 0);  // busy, without a known end
  }
}

void TProgressLog::Start() {
  stepName_.clear();
  progressShown_ = true;
  bar_->setRange(0, 1);
  bar_->setValue(0);
  step_->setText(QStringLiteral("Starting"));
  LetWindowPaint();
}

void TProgressLog::Finish(bool completed) {
  ShowProgress();  // where the run got to
  if (completed) {
    bar_->setRange(0, 1);
    bar_->setValue(1);
    step_->setText(QStringLiteral("Done"));
  } else if (bar_->maximum() == 0) {
    bar_->setRange(0, 1);  // a busy bar stops moving
    bar_->setValue(0);
  }
}
