/*
 * Tests how RunEventHandler turns an exception from a handler into a failure box, recorded by
 * TRecordingDialogs instead of shown, and how MakeFailureBox builds the real QMessageBox. Each
 * case pairs an exception with the sentence shown and the detail behind it. SQLite result codes
 * pick the words, and data and file errors have sentences of their own. An EConversionError
 * message becomes the sentence itself with no detail, and any other exception is "something
 * unexpected". RunEventHandler also returns what it showed, and returns nothing when the handler
 * returns normally.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <stdexcept>

#include "app/window/event_handler.h"
#include "app/window/qt_modal_dialogs.h"
#include "convert/conversion_error.h"
#include "db/sqlite_exception.h"
#include "tests/window/recording_dialogs.h"

namespace {

// sqlite3.h's primary result codes, as the database layer carries them.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADatabase = 26;

}  // namespace

// The box says what happened in words; the message as the console shows it
// (one line, escaped, with its period) is the detail behind it.
TEST(RunEventHandler, ShowsTheFailureInWordsWithTheMessageAsItsDetail) {
  const std::string sql = "Error executing SQL \"DELETE FROM ticket\" : database is locked";
  const struct {
    std::function<void()> raise;
    bool storedPartly;
    const char* words;
    const char* details;
  } cases[] = {
      {[&] {
         // With storedPartly set, the busy case adds that earlier work stays in the Trac database.
         // The EConversionError case further down is also stored partly, yet its words carry no
         // such sentence.
         throw ESQLiteException(sql, {kSqliteBusy, kSqliteBusy, 0, false});
       },
       true,
       "The conversion stopped: a database is in use by another program (stop Trac or CVSTrac, "
       "then try again). What was stored before stays in the Trac database; a new conversion "
       "starts over.",
       "Error executing SQL \"DELETE FROM ticket\" : database is locked."},
      {[] {
         throw ESQLiteException("database or disk is full", {kSqliteFull, kSqliteFull});
       },
       false, "The conversion stopped: the disk is full.", "database or disk is full."},
      {[] { throw ESQLiteException("file is not a database", {kSqliteNotADatabase}); }, false,
       "The conversion stopped: a file is not a database of the expected kind, or it is damaged.",
       "file is not a database."},
      {[] { throw EDataError::NotAnInteger("12a"); }, false,
       "The conversion stopped: a value in the CVSTrac database cannot be converted as it is.",
       "'12a' is not a valid integer value."},
      {[] { throw EInOutError("Cannot create file \"passwd\": Permission denied"); }, false,
       "The conversion stopped: a file beside the databases (a side file or an attachment) "
       "could not be written.",
       "Cannot create file \"passwd\": Permission denied."},
      // The run's own refusals are words already: no detail to add.
      {[] {
         throw EConversionError("source database \"x.db\" does not exist; nothing was opened");
       },
       true, "The conversion stopped: source database \"x.db\" does not exist; nothing was opened.",
       ""},
      // Controls in a message show escaped, on one line.
      {[] { throw std::runtime_error("Failed to open \"a\x1b]0;x\x07\nb\""); }, false,
       "The conversion stopped: something unexpected went wrong.",
       "Failed to open \"a\\x1b]0;x\\x07\\nb\""},
  };
  for (const auto& c : cases) {
    // A fresh recorder for each case, so failures holds only this case's box and index 0 is it.
    TRecordingDialogs dialogs;
    // "The conversion" is the prefix the shown words start with, as in "The conversion stopped:
    // the disk is full.".
    const auto shown = RunEventHandler(nullptr, dialogs, "The conversion", c.storedPartly, c.raise);
    ASSERT_EQ(dialogs.failures.size(), 1u) << c.words;
    EXPECT_EQ(dialogs.failures[0].text, QString::fromUtf8(c.words));
    EXPECT_EQ(dialogs.failures[0].details, QString::fromUtf8(c.details));
    // The box title is the application name, not the name of the action.
    EXPECT_EQ(dialogs.failures[0].title, QCoreApplication::applicationName());
    ASSERT_TRUE(shown.has_value());
    // The returned value carries the same words the box showed.
    EXPECT_EQ(shown->words, c.words);
  }
}

TEST(RunEventHandler, AHandlerThatReturnsShowsNothing) {
  TRecordingDialogs dialogs;
  bool ran = false;
  // A handler that returns normally gives an empty result, which converts to false here.
  EXPECT_FALSE(RunEventHandler(nullptr, dialogs, "The check", false, [&] { ran = true; }));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(dialogs.failures.empty());
}

TEST(FailureBox, StopIconOneOkButtonPlainTextAndTheDetailsBehindAnExpander) {
  // Messages quote SQL, which can look like markup.
  const QString text = QStringLiteral("The conversion stopped: <b>the disk</b> is full.");
  const QString details = QStringLiteral("Error executing SQL SELECT * FROM t WHERE a<b.");
  const auto box = MakeFailureBox(nullptr, QStringLiteral("tracport"), text, details);
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
  EXPECT_EQ(box->windowTitle(), QStringLiteral("tracport"));
  EXPECT_EQ(box->text(), text);
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_EQ(box->detailedText(), details);
  // Without details there is nothing to expand.
  const auto plain = MakeFailureBox(nullptr, QStringLiteral("tracport"), text, QString());
  // Empty details leave the detailed text empty, and the box keeps its single Ok button.
  EXPECT_TRUE(plain->detailedText().isEmpty());
  EXPECT_EQ(plain->buttons().size(), 1);
}
