// The four buttons, clicked as a user clicks them, on databases of their own.

#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "app/display_message.h"
#include "convert/run_conversion.h"
#include "digest/md5.h"
#include "tests/window/form_fixture.h"

namespace {

// The run writes its side files to the current folder: keep them in the
// test's own folder.
class TCurrentFolder {
 public:
  // Saves the current folder, then changes into path. If either step fails, it throws before any
  // test code runs in the wrong place. A current path longer than the 4096-byte buffer makes
  // getcwd fail, so that case throws too.
  explicit TCurrentFolder(const std::string& path) {
    if (getcwd(previous_, sizeof previous_) == nullptr || chdir(path.c_str()) != 0) {
      throw std::runtime_error("cannot change to " + path);
    }
  }
  // The result is dropped because a destructor cannot report it. The previous folder is restored
  // when the object goes out of scope.
  ~TCurrentFolder() { static_cast<void>(chdir(previous_)); }

 private:
  char previous_[4096];
};

// QTest delivers the press and release at once, so the checks that follow the click see the
// command's results.
void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

}  // namespace

// Convert asks for the password exactly once and logs "Conversion Completed" as its last line. The
// status line starts with "Conversion completed", with a lower-case c. The target ends with as
// many tickets as the source, and no log line contains the password.
TEST_F(FormTest, ConvertAsksForThePasswordThenConvertsTheSample) {
  BuildSampleDatabases();
  TCurrentFolder folder(dir.path());
  dialogs.passwordAnswers.push_back("secret");
  Click(Form().Button1);

  EXPECT_EQ(dialogs.passwordQuestions, 1);
  // The streamed message is built only when the expectation fails, so failures[0] is read only
  // when it exists.
  EXPECT_TRUE(dialogs.failures.empty()) << dialogs.failures[0].text.toStdString();
  const std::vector<std::string> lines = LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Conversion Completed");
  // rfind at position 0 returns 0 only when the status text starts with that prefix.
  EXPECT_EQ(Form().StatusLine->text().toStdString().rfind("Conversion completed", 0), 0u);
  EXPECT_EQ(QueryRows(settings.TargetPath, "SELECT count(*) FROM ticket;"),
            QueryRows(settings.SourcePath, "SELECT count(*) FROM ticket;"));
  for (const std::string& line : lines) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

// While the run goes, the bar follows each step with the step's name beside
// it; at the end the bar is full and the log closes with the report.
TEST_F(FormTest, ConvertShowsTheStepsProgressAndEndsWithTheBarFull) {
  BuildSampleDatabases();
  TCurrentFolder folder(dir.path());
  dialogs.passwordAnswers.push_back("secret");
  std::vector<std::string> stepsShown;
  // The bar is the connection's context object. Each change of its value records the step label
  // shown at that moment.
  QObject::connect(Form().ProgressBar, &QProgressBar::valueChanged, Form().ProgressBar,
                   [&] { stepsShown.push_back(Form().StepLabel->text().toStdString()); });
  Click(Form().Button1);
  ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures[0].details.toStdString();

  // QueryRows gives rows of strings, so [0][0] is the count as text, for example "12".
  const std::string tickets = QueryRows(settings.SourcePath, "SELECT count(*) FROM ticket;")[0][0];
  const std::string lastTicket = "Tickets: " + tickets + " of " + tickets;
  std::string shown;
  // Each label is followed by "; " and the search text ends with it too. So "Tickets: 12 of 12; "
  // cannot match inside "Tickets: 12 of 120; ".
  for (const std::string& step : stepsShown) shown += step + "; ";
  EXPECT_NE(shown.find(lastTicket + "; "), std::string::npos) << shown;
  EXPECT_EQ(Form().ProgressBar->value(), Form().ProgressBar->maximum());
  EXPECT_EQ(Form().StepLabel->text(), QStringLiteral("Done"));
  const std::vector<std::string> lines = LogLines();
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "What stayed behind in CVSTrac (Trac got none of it):"),
      lines.end());
}

TEST_F(FormTest, TheEnteredPasswordReachesTheRunAsUtf8) {
  BuildSampleDatabases();
  TCurrentFolder folder(dir.path());
  // The UTF-8 bytes of ä and ö, so the password carries bytes beyond ASCII.
  const std::string password = "p\xC3\xA4ssw\xC3\xB6rt";
  dialogs.passwordAnswers.push_back(password);
  Click(Form().Button1);
  ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures[0].text.toStdString();

  // One digest line per account, each from the password as entered;
  // CVSTrac's "anonymous" is no account.
  std::vector<std::string> expected;
  for (const auto& user :
       QueryRows(settings.SourcePath, "SELECT id FROM user WHERE id <> 'anonymous';")) {
    // Each line is "user:trac:" followed by the MD5 of "user:trac:password". DigestToHex gives
    // upper-case hex, as the Md5Test regex shows, so the digest is lowered to match the file.
    std::string digest = DigestToHex(DigestOfText(user[0] + ":trac:" + password));
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    expected.push_back(user[0] + ":trac:" + digest);
  }
  std::vector<std::string> written;
  std::istringstream passwd(ReadFile(dir.File("passwd")));
  for (std::string line; std::getline(passwd, line);) written.push_back(line);
  // Both lists are sorted because the order of accounts in the file is not what is checked.
  std::sort(expected.begin(), expected.end());
  std::sort(written.begin(), written.end());
  // Guards against passing with both lists empty when the source has no accounts.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(written, expected);
}

TEST_F(FormTest, CancellingThePasswordChangesAndLogsNothing) {
  BuildSampleDatabases();
  TCurrentFolder folder(dir.path());
  const std::string before = ReadFile(settings.TargetPath);
  // nullopt answers the password question as a cancel.
  dialogs.passwordAnswers.push_back(std::nullopt);
  Click(Form().Button1);

  EXPECT_EQ(dialogs.passwordQuestions, 1);
  EXPECT_TRUE(dialogs.failures.empty());
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(Form().StatusLine->text().toStdString(),
            "Conversion cancelled: no initial password given; nothing was changed");
  // The target stays byte for byte the same, and neither side file appears in the current folder.
  EXPECT_EQ(ReadFile(settings.TargetPath), before);
  EXPECT_FALSE(std::ifstream(dir.File("passwd")).good());
  EXPECT_FALSE(std::ifstream(dir.File("Trac.ini.custom")).good());
}

// A missing database is told before the password is asked for, and no file
// is made; then every control works again.
TEST_F(FormTest, AMissingDatabaseIsToldBeforeThePasswordAndNothingIsCreated) {
  // Covers a missing source, a missing target, and a source in a folder that does not exist.
  // "named" is the path the message must quote.
  BuildSampleDatabases();
  const struct {
    const char* source;
    const char* target;
    const char* named;
  } cases[] = {
      {"missing.db", "trac.db", "missing.db"},
      {"devel.db", "missing.db", "missing.db"},
      {"no such folder/devel.db", "trac.db", "no such folder/devel.db"},
  };
  std::vector<bool> enabledWhileShown;
  // Runs while the failure box is up and records six controls, so three cases give eighteen
  // entries that must all be false.
  dialogs.onFailure = [&] {
    for (QWidget* control : std::initializer_list<QWidget*>{
             Form().Button1, Form().Button2, Form().Button3, Form().Button4, Form().SourceEdit,
             Form().TargetChooseButton}) {
      enabledWhileShown.push_back(control->isEnabled());
    }
  };
  for (const auto& c : cases) {
    Form().SourceEdit->setText(QString::fromStdString(dir.File(c.source)));
    Form().TargetEdit->setText(QString::fromStdString(dir.File(c.target)));
    // Cleared each time so failures[0] is this case's box.
    dialogs.failures.clear();
    Click(Form().Button1);
    ASSERT_EQ(dialogs.failures.size(), 1u) << c.named;
    const std::string words = dialogs.failures[0].text.toStdString();
    EXPECT_EQ(words.rfind("The conversion stopped: ", 0), 0u) << words;
    EXPECT_NE(words.find(dir.File(c.named) + "\" does not exist"), std::string::npos) << words;
    EXPECT_EQ(dialogs.failures[0].title, QCoreApplication::applicationName());
    EXPECT_EQ(Form().StatusLine->text(), dialogs.failures[0].text);
    // The check before the password creates neither the missing database nor its folder.
    EXPECT_FALSE(std::filesystem::exists(dir.File(c.named))) << c.named;
  }
  EXPECT_EQ(dialogs.passwordQuestions, 0);
  EXPECT_EQ(enabledWhileShown, std::vector<bool>(6 * std::size(cases), false));
  for (QPushButton* b : {Form().Button1, Form().Button2, Form().Button3, Form().Button4}) {
    EXPECT_TRUE(b->isEnabled());
  }
  EXPECT_TRUE(LogLines().empty());

  // The next command runs at once.
  Click(Form().Button4);
  EXPECT_EQ(LogLines().size(), 2u);
  EXPECT_EQ(dialogs.failures.size(), 1u);
}

TEST_F(FormTest, Md5TestLogsTwoEqualDigestsEachTime) {
  // Thirty-two upper-case hex digits.
  const std::regex digest("[0-9A-F]{32}");
  for (int click = 1; click <= 2; ++click) {
    Click(Form().Button4);
    const std::vector<std::string> lines = LogLines();
    // The log grows by two lines per click, two after the first click and four after the second.
    ASSERT_EQ(lines.size(), 2u * click);
    EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], digest)) << lines[lines.size() - 2];
    EXPECT_EQ(lines[lines.size() - 2], lines.back());
  }
  EXPECT_TRUE(dialogs.failures.empty());
  EXPECT_EQ(dialogs.passwordQuestions, 0);
}

TEST_F(FormTest, ShowPrioritiesListsTheSourcesPriorities) {
  BuildSampleDatabases();
  Click(Form().Button3);
  const auto priorities =
      QueryRows(settings.SourcePath, "SELECT priority FROM ticket GROUP BY priority;");
  // The first line is the number of distinct priorities, followed by at most nine of their names
  // in the order the query gives them.
  std::vector<std::string> expected{std::to_string(priorities.size())};
  for (std::size_t i = 0; i < priorities.size() && i < 9; ++i) expected.push_back(priorities[i][0]);
  EXPECT_EQ(LogLines(), expected);
  EXPECT_TRUE(dialogs.failures.empty());
}

TEST_F(FormTest, TestLogsTheKindsOfTheTargetsFirstTicket) {
  // A Trac target of the 1.6 line with one ticket. The check logs one line of five numbers from 0
  // to 5, separated by spaces.
  BuildTracFixture(settings.TargetPath, "1.6");
  ExecSql(settings.TargetPath,
          "INSERT INTO ticket (id, type, time, changetime, summary) "
          "VALUES (1, 'defect', 1641000000000000, 1641000000000000, 'Pump hums');");
  Click(Form().Button2);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("[0-5]( [0-5]){4}"))) << lines[0];
  EXPECT_TRUE(dialogs.failures.empty());
}

TEST_F(FormTest, DiagnosticOnAMissingFolderFailsAndTheWindowGoesOn) {
  // Set before Form() is first called, so the window is built with the missing folder.
  settings.TargetPath = dir.File("no such folder/trac.db");
  Click(Form().Button2);
  ASSERT_EQ(dialogs.failures.size(), 1u);
  EXPECT_NE(dialogs.failures[0].text.toStdString().find(settings.TargetPath), std::string::npos);
  // A second click fails the same way, which shows the window still takes commands after a
  // failure.
  Click(Form().Button2);
  EXPECT_EQ(dialogs.failures.size(), 2u);
}

TEST_F(FormTest, AFailingDiagnosticsLinesAreAllShownWhenTheFailureIs) {
  // Neither database has the table a diagnostic reads, which it logs before
  // failing on it.
  ExecSql(settings.SourcePath, "CREATE TABLE other (a);");
  ExecSql(settings.TargetPath, "CREATE TABLE other (a);");
  const struct {
    int button;
    const char* lastLine;
  } cases[] = {
      {2, "Ticket output table not found"},
      {3, "ticket input table not found"},
  };
  std::vector<std::string> shownAtFailure;
  // Snapshot of the log at the moment the box appears, which is what the user sees behind it.
  dialogs.onFailure = [&] { shownAtFailure = LogLines(); };
  // Index 0 is unused so a case's button number is its index.
  QPushButton* const buttons[] = {nullptr, Form().Button1, Form().Button2, Form().Button3,
                                  Form().Button4};
  for (const auto& c : cases) {
    // The md5 test just before, so the window has painted a moment ago and
    // would not show the next line on its own yet.
    Click(Form().Button4);
    // Expected is the log as it stands after the md5 test, plus the diagnostic's own last line.
    std::vector<std::string> expected = LogLines();
    expected.push_back(c.lastLine);
    Click(buttons[c.button]);
    EXPECT_EQ(shownAtFailure, expected) << c.lastLine;
  }
  EXPECT_EQ(dialogs.failures.size(), 2u);
}

TEST_F(FormTest, AFailingConversionShowsEveryLineBeforeTheFailure) {
  // The target refuses the wiki, the run's last step: the steps before have
  // logged what they stored.
  const char* const refuseWiki =
      "CREATE TRIGGER refuse_wiki BEFORE INSERT ON wiki "
      "BEGIN SELECT RAISE(ABORT, 'refused by the target'); END;";
  BuildSampleDatabases();
  // The trigger makes the wiki insert, the run's last step, fail on the window's target.
  ExecSql(settings.TargetPath, refuseWiki);

  // The same run, logged directly, on copies in a folder of their own.
  const TTempDir other;
  // The same run on fresh copies with the same trigger, logged straight into a TRecordingLog,
  // gives the lines to compare with.
  TConversionSettings direct = settings;
  direct.SourcePath = other.File("devel.db");
  direct.TargetPath = other.File("trac.db");
  direct.InitialPassword = "secret";
  BuildFixture(direct.SourcePath, "cvstrac-project.sql");
  BuildTracFixture(direct.TargetPath, "0.11");
  ExecSql(direct.TargetPath, refuseWiki);
  TRecordingLog directLog;
  {
    // Scoped, so the folder is restored before the window's run changes into dir.
    TCurrentFolder folder(other.path());
    EXPECT_THROW(RunConversion(directLog, direct), std::exception);
  }
  // More than ten lines shows the earlier steps logged before the wiki failed.
  ASSERT_GT(directLog.lines.size(), 10u);

  TCurrentFolder folder(dir.path());
  std::vector<std::string> shownAtFailure;
  dialogs.onFailure = [&] { shownAtFailure = LogLines(); };
  dialogs.passwordAnswers.push_back("secret");
  Click(Form().Button1);
  ASSERT_EQ(dialogs.failures.size(), 1u);
  EXPECT_NE(dialogs.failures[0].details.toStdString().find("refused by the target"),
            std::string::npos)
      << dialogs.failures[0].details.toStdString();
  EXPECT_EQ(Form().StatusLine->text(), dialogs.failures[0].text);
  // The window shows exactly the lines the direct run logged, so none still waiting to be shown
  // are lost when the failure comes.
  EXPECT_EQ(shownAtFailure, directLog.lines);
}
