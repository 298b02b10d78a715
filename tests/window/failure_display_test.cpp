#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <stdexcept>

#include "app/window/event_handler.h"
#include "app/window/qt_modal_dialogs.h"
#include "tests/window/recording_dialogs.h"

TEST(RunEventHandler, ShowsTheMessageOnceWithAPeriodAfterCodesAboveIt) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Failed to open database", "Failed to open database."},
      {"I/O error 5", "I/O error 5."},
      {"Error executing SQL SELECT 1", "Error executing SQL SELECT 1."},
      {"Conversion Completed.", "Conversion Completed."},
      {"no such table: ticket)", "no such table: ticket)"},
      {"Failed to open database \"/x/trac.db\"", "Failed to open database \"/x/trac.db\""},
      {"ends in a dash -", "ends in a dash -"},
      {"ends in a slash /", "ends in a slash /."},  // '/' comes after '.'
      {"", ""},
      {"Wert größer als erwartet: ü", "Wert größer als erwartet: ü."},
      // A path or a value with controls shows escaped, on one line.
      {"Failed to open database \"a\x1b]0;x\x07\nb\"",
       "Failed to open database \"a\\x1b]0;x\\x07\\nb\""},
      {"ends in a line feed\n", "ends in a line feed\\n."},
  };
  for (const auto& c : cases) {
    TRecordingDialogs dialogs;
    RunEventHandler(nullptr, dialogs, [&] { throw std::runtime_error(c.message); });
    ASSERT_EQ(dialogs.failures.size(), 1u) << c.message;
    EXPECT_EQ(dialogs.failures[0].text, QString::fromUtf8(c.shown));
    EXPECT_EQ(dialogs.failures[0].title, QCoreApplication::applicationName());
  }
}

TEST(RunEventHandler, AHandlerThatReturnsShowsNothing) {
  TRecordingDialogs dialogs;
  bool ran = false;
  RunEventHandler(nullptr, dialogs, [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(dialogs.failures.empty());
}

TEST(FailureBox, StopIconOneOkButtonTitleAndPlainText) {
  // Messages quote SQL, which can look like markup.
  const QString text =
      QStringLiteral("Error executing SQL SELECT * FROM t WHERE a<b AND <b>c</b>.");
  const auto box = MakeFailureBox(nullptr, QStringLiteral("tracport"), text);
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
  EXPECT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->windowTitle(), QStringLiteral("tracport"));
  EXPECT_EQ(box->text(), text);
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
}
