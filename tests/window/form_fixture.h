#pragma once

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/window/main_form.h"
#include "tests/support/test_support.h"
#include "tests/window/recording_dialogs.h"

// A TForm1 on "devel.db" and "trac.db" in a fresh temporary folder, with
// recording dialogs. The window is made and shown on first use, so a test can
// change the settings before.
class FormTest : public ::testing::Test {
 protected:
  FormTest() {
    settings.SourcePath = dir.File("devel.db");
    settings.TargetPath = dir.File("trac.db");
  }

  TForm1& Form() {
    if (!form_) {
      form_ = std::make_unique<TForm1>(settings, dialogs);
      form_->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    return *form_;
  }

  // Our CVSTrac project and a Trac database of the 0.11 line.
  void BuildSampleDatabases() {
    BuildFixture(settings.SourcePath, "cvstrac-project.sql");
    BuildTracFixture(settings.TargetPath, "0.11");
  }

  std::vector<std::string> LogLines() {
    const QString text = Form().Memo1->toPlainText();
    std::vector<std::string> lines;
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
    return lines;
  }

  TTempDir dir;
  TConversionSettings settings;
  TRecordingDialogs dialogs;

 private:
  std::unique_ptr<TForm1> form_;
};
