#pragma once

#include <string>

#include "app/window/memo_log.h"

class QLabel;
class QProgressBar;

// The window's log during a command: every line into the memo (TMemoLog),
// and the progress of the step in progress on a bar, with the step's name
// and its count beside it. A step reports every row, and a bar or a label
// costs far more to change than a row to convert: the count is shown when
// the window is about to paint, while a new step and a step's last row show
// at once. The bar and the label belong to the window and must outlive the
// log.
class TProgressLog : public TMemoLog {
 public:
  TProgressLog(QPlainTextEdit* memo, QProgressBar* bar, QLabel* step);

  void Progress(const char* step, long long done, long long total) override;

  // Before a conversion: an empty bar and "Starting".
  void Start();
  // After it: the bar full when it completed, else where it stopped.
  void Finish(bool completed);

 private:
  void BeforePaint() override;
  void ShowProgress();

  QProgressBar* bar_;
  QLabel* step_;
  // The latest progress reported, and whether the bar and label show it.
  std::string stepName_;
  long long done_ = 0;
  long long total_ = 0;
  bool progressShown_ = true;
};

// "tickets: 120 of 400", or "tickets: 120" when the total is not known.
std::string ProgressText(const char* step, long long done, long long total);
