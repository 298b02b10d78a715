// The window as designed: places, captions, order, font and the log.

#include <QFontDatabase>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "app/window/form_font.h"
#include "app/window/memo_log.h"
#include "tests/window/form_fixture.h"

TEST_F(FormTest, WindowAndControlsAtTheirDesignedPlaces) {
  TForm1& form = Form();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("CVSTRAC to TRAC Conversion"));
  EXPECT_EQ(form.frameGeometry(), QRect(192, 114, 591, 449));
  EXPECT_EQ(form.Memo1->geometry(), QRect(24, 56, 537, 337));
  const struct {
    QPushButton* button;
    const char* caption;
    QRect place;
  } buttons[] = {
      {form.Button1, "convert", {32, 16, 75, 25}},
      {form.Button2, "test", {160, 16, 75, 25}},
      {form.Button3, "show priorities", {264, 16, 75, 25}},
      {form.Button4, "md5 test", {368, 16, 75, 25}},
  };
  for (const auto& b : buttons) {
    EXPECT_EQ(b.button->text(), QString::fromLatin1(b.caption));
    EXPECT_EQ(b.button->geometry(), b.place) << b.caption;
  }
}

TEST_F(FormTest, ResizingLeavesTheControlsWhereTheyAre) {
  TForm1& form = Form();
  const QRect memo = form.Memo1->geometry();
  const QRect button = form.Button4->geometry();
  for (const QSize size : {QSize(900, 700), QSize(200, 100)}) {
    form.resize(size);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.size(), size);
    EXPECT_EQ(form.Memo1->geometry(), memo);
    EXPECT_EQ(form.Button4->geometry(), button);
  }
}

TEST_F(FormTest, TabOrderFromTheLogThroughTheButtonsAndFocusOnTheLog) {
  TForm1& form = Form();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  EXPECT_EQ(QApplication::focusWidget(), form.Memo1);
  const QWidget* expected[] = {form.Button1, form.Button2, form.Button3, form.Button4, form.Memo1};
  for (const QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
  EXPECT_TRUE(form.Memo1->toPlainText().isEmpty()) << "Tab typed into the log";
}

TEST_F(FormTest, EveryCaptionFitsItsButtonInTheWindowsFont) {
  TForm1& form = Form();
  const QFont font = form.font();
  if (QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"))) {
    EXPECT_EQ(font.family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(font.pixelSize(), 11);
  } else {
    EXPECT_GE(font.pixelSize(), 8);
    EXPECT_LE(font.pixelSize(), 11);
  }
  for (QPushButton* button : {form.Button1, form.Button2, form.Button3, form.Button4}) {
    EXPECT_EQ(button->font(), font);
    EXPECT_TRUE(CaptionFits(*button, button->font(), button->text()))
        << button->text().toStdString();
  }
  EXPECT_EQ(form.Memo1->font(), font);
}

TEST_F(FormTest, LogIsEditableWrapsAndHasNoScrollBars) {
  TForm1& form = Form();
  EXPECT_FALSE(form.Memo1->isReadOnly());
  EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
  EXPECT_FALSE(form.Memo1->verticalScrollBar()->isVisible());
  EXPECT_FALSE(form.Memo1->horizontalScrollBar()->isVisible());

  TMemoLog log(form.Memo1);
  const std::string longLine(400, 'x');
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
  form.Memo1->moveCursor(QTextCursor::End);
  QTest::keyClicks(form.Memo1, " typed");
  log.Append("second");
  log.Flush();
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"first typed", "second"}));
}

TEST_F(FormTest, KeysScrollTheLogAndANewLineComesIntoView) {
  TForm1& form = Form();
  TMemoLog log(form.Memo1);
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
  QCoreApplication::processEvents();
  TPaintCounter counter;
  form.Memo1->viewport()->installEventFilter(&counter);
  TMemoLog log(form.Memo1);
  // No event loop runs between the line and the check, as inside a command.
  log.Append("a line");
  EXPECT_GT(counter.paints, 0);
}
