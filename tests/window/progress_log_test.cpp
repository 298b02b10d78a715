// The conversion's progress as the window shows it: a bar and the step's
// name with its count.

#include "app/window/progress_log.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "tests/window/form_fixture.h"

TEST_F(FormTest, ProgressMovesTheBarAndNamesTheStep) {
  TForm1& form = Form();
  TProgressLog log(form.Memo1, form.ProgressBar, form.StepLabel);
  const struct {
    const char* step;
    long long done, total;
    int minimum, maximum, value;
    const char* shown;
  } cases[] = {
      {"tickets", 120, 400, 0, 400, 120, "tickets: 120 of 400"},
      {"tickets", 400, 400, 0, 400, 400, "tickets: 400 of 400"},
      {"wiki pages", 0, 3, 0, 3, 0, "wiki pages: 0 of 3"},
      // More than counted: the bar stays full.
      {"ticket changes", 12, 10, 0, 10, 10, "ticket changes: 12 of 10"},
      // No total known: a busy bar.
      {"users", 7, 0, 0, 0, 0, "users: 7"},
      // A count beyond the bar's range is scaled down.
      {"ticket changes", 3000000000LL, 6000000000LL, 0, 2000000000, 1000000000,
       "ticket changes: 3000000000 of 6000000000"},
  };
  for (const auto& c : cases) {
    log.Progress(c.step, c.done, c.total);
    EXPECT_EQ(form.StepLabel->text().toStdString(), c.shown);
    EXPECT_EQ(form.ProgressBar->minimum(), c.minimum) << c.shown;
    EXPECT_EQ(form.ProgressBar->maximum(), c.maximum) << c.shown;
    if (c.maximum > 0) {
      EXPECT_EQ(form.ProgressBar->value(), c.value) << c.shown;
    }
  }

  log.Progress("users", 7, 0);
  log.Finish(false);  // a busy bar stops moving
  EXPECT_EQ(form.ProgressBar->maximum(), 1);
  EXPECT_EQ(form.ProgressBar->value(), 0);
  log.Start();
  EXPECT_EQ(form.StepLabel->text(), QStringLiteral("Starting"));
  log.Progress("tickets", 5, 10);
  log.Finish(true);
  EXPECT_EQ(form.ProgressBar->value(), form.ProgressBar->maximum());
  EXPECT_EQ(form.StepLabel->text(), QStringLiteral("Done"));
}

// A step reports every row, faster than anyone reads: the counts between a
// step's first and last row may wait, but the latest reaches the label by
// the next paint, and a run that stops shows where it stopped.
TEST_F(FormTest, ProgressBetweenPaintsCatchesUpWithTheLatestCount) {
  TForm1& form = Form();
  TProgressLog log(form.Memo1, form.ProgressBar, form.StepLabel);
  log.Start();
  long long done = 0;
  const auto report = [&] {
    log.Progress("tickets", ++done, 1000000);
    return form.StepLabel->text().toStdString() == ProgressText("tickets", done, 1000000);
  };
  report();
  EXPECT_TRUE(QTest::qWaitFor([&] { return report() && done > 1; }, 5000))
      << form.StepLabel->text().toStdString();
  EXPECT_EQ(form.ProgressBar->value(), done);

  // Stopped at once after a count that had no paint of its own.
  for (int i = 0; i < 3; ++i) log.Progress("tickets", ++done, 1000000);
  log.Finish(false);
  EXPECT_EQ(form.StepLabel->text().toStdString(), ProgressText("tickets", done, 1000000));
  EXPECT_EQ(form.ProgressBar->value(), done);
}
