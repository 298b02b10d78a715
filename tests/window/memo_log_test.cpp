// How the window's log shows what a command logs: every line, in order, also
// when lines wait to be shown together, and each on one line of its own.

#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

#include "tests/window/form_fixture.h"

TEST_F(FormTest, FlushedLinesReadBackOneToALineInOrderWithTheLastInView) {
  TForm1& form = Form();
  TMemoLog log(form.Memo1);
  std::vector<std::string> lines{"first",
                                 "",
                                 "Wert gr\xC3\xB6\xC3\x9F"
                                 "er als erwartet: \xC3\xBC",
                                 "  indented\tand tabbed",
                                 "",
                                 "value\nForged line\xE2\x80\xA8"
                                 "and another",
                                 "x\x1b]0;owned\x07"};
  for (int i = 1; i <= 1000; ++i) lines.push_back("line " + std::to_string(i));
  // Line breaks and controls inside a line show escaped.
  std::vector<std::string> shown = lines;
  shown[3] = "  indented\\tand tabbed";
  shown[5] = "value\\nForged line\\u2028and another";
  shown[6] = "x\\x1b]0;owned\\x07";
  // Flushes at odd places, so groups end part way through a paragraph.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    log.Append(lines[i]);
    if (i == 2 || i == 3 || i == 500) log.Flush();
  }
  log.Flush();
  QCoreApplication::processEvents();

  EXPECT_EQ(LogLines(), shown);
  QTextCursor end(form.Memo1->document());
  end.movePosition(QTextCursor::End);
  EXPECT_TRUE(form.Memo1->viewport()->rect().contains(form.Memo1->cursorRect(end)));
}

// A command that never flushes: its lines reach the memo together when the
// window is next due to paint, with the line appended after that moment.
TEST_F(FormTest, LinesThatAreNeverFlushedShowByTheNextPaint) {
  TMemoLog log(Form().Memo1);
  std::vector<std::string> appended;
  const auto append = [&] {
    appended.push_back("line " + std::to_string(appended.size() + 1));
    log.Append(appended.back());
  };
  append();  // the first line paints at once
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        append();
        return LogLines() == appended;
      },
      5000));
  EXPECT_GE(appended.size(), 2u);
}
