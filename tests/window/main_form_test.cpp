// The window: the database fields with their choosers, the side-file
// folder, the commands with the diagnostics apart, the order of the controls
// and the log.

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "app/window/memo_log.h"
#include "tests/window/form_fixture.h"

// The fields start from the settings, the side-file label shows the current folder, the status
// reads "Ready" and the bar is at 0.
TEST_F(FormTest, FieldsShowTheDatabasesAndTheSideFileFolder) {
  TForm1& form = Form();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("CVSTrac to Trac Conversion"));
  EXPECT_EQ(form.SourceEdit->text().toStdString(), settings.SourcePath);
  EXPECT_EQ(form.TargetEdit->text().toStdString(), settings.TargetPath);
  EXPECT_EQ(form.SideFolderLabel->text(), QDir::currentPath());
  EXPECT_EQ(form.CurrentSettings().SourcePath, settings.SourcePath);
  EXPECT_EQ(form.CurrentSettings().TargetPath, settings.TargetPath);
  EXPECT_EQ(form.StatusLine->text(), QStringLiteral("Ready"));
  EXPECT_EQ(form.ProgressBar->value(), 0);

  // The conversion stands apart; the three checks are grouped as diagnostics.
  EXPECT_EQ(form.Button1->text(), QStringLiteral("Convert"));
  // Convert sits outside the Diagnostics group, and each of the three checks sits inside it with a
  // tooltip.
  EXPECT_NE(form.Button1->parentWidget(), form.Diagnostics);
  for (QPushButton* check : {form.Button2, form.Button3, form.Button4}) {
    EXPECT_EQ(check->parentWidget(), form.Diagnostics) << check->text().toStdString();
    EXPECT_FALSE(check->toolTip().isEmpty());
  }
  EXPECT_EQ(form.Diagnostics->title(), QStringLiteral("Diagnostics"));
}

TEST_F(FormTest, ChoosersFillTheFieldsAndTheNextCommandUsesThem) {
  TForm1& form = Form();
  const struct {
    QPushButton* chooser;
    QLineEdit* field;
    QString chosen;
  } cases[] = {
      {form.SourceChooseButton, form.SourceEdit, QStringLiteral("/srv/cvs/other.db")},
      {form.TargetChooseButton, form.TargetEdit, QStringLiteral("/srv/trac/env/db/trac.db")},
  };
  for (const auto& c : cases) {
    const QString before = c.field->text();
    // Answers are used in order: the first click cancels and the second picks the path.
    dialogs.fileAnswers = {std::nullopt, c.chosen};
    QTest::mouseClick(c.chooser, Qt::LeftButton);  // cancelled: the field stays
    EXPECT_EQ(c.field->text(), before);
    QTest::mouseClick(c.chooser, Qt::LeftButton);
    EXPECT_EQ(c.field->text(), c.chosen);
    // The chooser starts at the file the field names.
    EXPECT_EQ(dialogs.fileQuestions.back().current, before);
  }
  EXPECT_EQ(form.CurrentSettings().SourcePath, "/srv/cvs/other.db");
  EXPECT_EQ(form.CurrentSettings().TargetPath, "/srv/trac/env/db/trac.db");
  // Typed paths count as well.
  form.SourceEdit->setText(QStringLiteral("typed.db"));
  // CurrentSettings reads the fields at the time of the call, so typed text counts as well as
  // chosen files.
  EXPECT_EQ(form.CurrentSettings().SourcePath, "typed.db");
}

TEST_F(FormTest, TheLogTakesTheRoomThatResizingGives) {
  TForm1& form = Form();
  const QRect small = form.Memo1->geometry();
  // All of the extra 200 by 150 pixels goes to the log, while the status line stays visible.
  form.resize(form.width() + 200, form.height() + 150);
  QCoreApplication::processEvents();
  EXPECT_EQ(form.Memo1->width(), small.width() + 200);
  EXPECT_EQ(form.Memo1->height(), small.height() + 150);
  EXPECT_TRUE(form.StatusLine->isVisible());
}

TEST_F(FormTest, TabOrderFromTheFieldsThroughTheCommandsToTheLog) {
  TForm1& form = Form();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // Focus starts on Convert. Nine Tabs go through every control and back to Convert, and Tab in
  // the log moves focus instead of typing.
  EXPECT_EQ(QApplication::focusWidget(), form.Button1);
  const QWidget* expected[] = {form.Button2,    form.Button3,
                               form.Button4,    form.Memo1,
                               form.SourceEdit, form.SourceChooseButton,
                               form.TargetEdit, form.TargetChooseButton,
                               form.Button1};
  for (const QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
  EXPECT_TRUE(form.Memo1->toPlainText().isEmpty()) << "Tab typed into the log";
}

TEST_F(FormTest, LogIsEditableAndWraps) {
  TForm1& form = Form();
  EXPECT_FALSE(form.Memo1->isReadOnly());
  EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());

  TMemoLog log(form.Memo1);
  const std::string longLine(400, 'x');
  // 401 characters with one space at 200 make a single block that wraps onto more than one visual
  // line.
  log.Append(longLine.substr(0, 200) + " " + longLine.substr(200));
  QCoreApplication::processEvents();
  ASSERT_EQ(form.Memo1->blockCount(), 1);
  EXPECT_GT(form.Memo1->document()->firstBlock().layout()->lineCount(), 1);
}

TEST_F(FormTest, TypedTextStaysAmongAppendedLines) {
  TForm1& form = Form();
  TMemoLog log(form.Memo1);
  log.Append("first");
  log.Flush();
  // Typing at the end joins the text to the last line. The next Append still starts a new line
  // after it.
  form.Memo1->moveCursor(QTextCursor::End);
  QTest::keyClicks(form.Memo1, " typed");
  log.Append("second");
  log.Flush();
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"first typed", "second"}));
}

TEST_F(FormTest, KeysScrollTheLogAndANewLineComesIntoView) {
  TForm1& form = Form();
  TMemoLog log(form.Memo1);
  // With 300 lines the log scrolls, and after appending the view rests at the bottom.
  for (int i = 1; i <= 300; ++i) log.Append("line " + std::to_string(i));
  log.Flush();
  QCoreApplication::processEvents();
  QScrollBar* scroll = form.Memo1->verticalScrollBar();
  ASSERT_GT(scroll->maximum(), 0);
  EXPECT_EQ(scroll->value(), scroll->maximum());

  // The user reads back to the top; the next line brings the end into view.
  QTest::keyClick(form.Memo1, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(scroll->value(), 0);
  log.Append("newest");
  log.Flush();
  QCoreApplication::processEvents();
  EXPECT_EQ(scroll->value(), scroll->maximum());
  const QTextCursor newest(form.Memo1->document()->lastBlock());
  EXPECT_TRUE(form.Memo1->viewport()->rect().contains(form.Memo1->cursorRect(newest)));
}

namespace {

// Counts paint events on the watched object. Returning false lets each paint go through unchanged.
class TPaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace

TEST_F(FormTest, TheLogPaintsWhileACommandRuns) {
  TForm1& form = Form();
  // Pending paints from showing the window are handled first, before the counter is installed, so
  // only painting caused by Append is counted.
  QCoreApplication::processEvents();
  TPaintCounter counter;
  form.Memo1->viewport()->installEventFilter(&counter);
  TMemoLog log(form.Memo1);
  // No event loop runs between the line and the check, as inside a command.
  log.Append("a line");
  // Append must paint by itself, because inside a command no event loop runs to do it.
  EXPECT_GT(counter.paints, 0);
}
