// Runs the window's "convert" once, without a display, a click or a dialog:
// the benchmark times it against the console's run of the same databases.
// Usage: tracport_bench_window SOURCE TARGET PASSWORD-FILE

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "app/window/main_form.h"
#include "app/window/modal_dialogs.h"

namespace {

// Answers the password question from the file and reports a failure on
// standard error instead of showing a box.
class TScriptedDialogs : public TModalDialogs {
 public:
  explicit TScriptedDialogs(std::string password) : password_(std::move(password)) {}

  void ShowFailure(QWidget*, const QString&, const QString& text, const QString& details) override {
    std::fprintf(stderr, "%s\n%s\n", text.toUtf8().constData(), details.toUtf8().constData());
    failed = true;
  }
  std::optional<std::string> AskInitialPassword(QWidget*) override { return password_; }
  std::optional<QString> ChooseDatabaseFile(QWidget*, const QString&, const QString&) override {
    return std::nullopt;
  }

  bool failed = false;

 private:
  std::string password_;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  if (argc != 4) {
    std::fputs("usage: tracport_bench_window SOURCE TARGET PASSWORD-FILE\n", stderr);
    return 2;
  }
  std::string password;
  std::ifstream passwordFile(argv[3]);
  std::getline(passwordFile, password);

  TConversionSettings settings;
  settings.SourcePath = argv[1];
  settings.TargetPath = argv[2];
  TScriptedDialogs dialogs(password);
  TForm1 form(settings, dialogs);
  form.show();
  QApplication::processEvents();
  form.Button1->click();
  return dialogs.failed ? 1 : 0;
}
