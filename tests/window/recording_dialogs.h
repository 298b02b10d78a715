#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/window/modal_dialogs.h"

// Dialogs that answer from a script and record what they were asked, so no
// test waits on a modal dialog. Password questions and file choices beyond
// the script cancel.
class TRecordingDialogs : public TModalDialogs {
 public:
  struct TFailure {
    QString title;
    QString text;
    QString details;
  };

  void ShowFailure(QWidget*, const QString& title, const QString& text,
                   const QString& details) override {
    failures.push_back({title, text, details});
    if (onFailure) onFailure();
  }

  std::optional<QString> ChooseDatabaseFile(QWidget*, const QString& title,
                                            const QString& current) override {
    fileQuestions.push_back({title, current});
    if (fileAnswers.empty()) return std::nullopt;
    std::optional<QString> answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }

  std::optional<std::string> AskInitialPassword(QWidget*) override {
    ++passwordQuestions;
    if (passwordAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = passwordAnswers.front();
    passwordAnswers.pop_front();
    return answer;
  }

  std::vector<TFailure> failures;
  std::function<void()> onFailure;  // called while the failure "is shown"
  std::deque<std::optional<std::string>> passwordAnswers;
  int passwordQuestions = 0;
  struct TFileQuestion {
    QString title;
    QString current;  // where the chooser starts
  };
  std::vector<TFileQuestion> fileQuestions;
  std::deque<std::optional<QString>> fileAnswers;
};
