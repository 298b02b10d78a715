#include "app/window/event_handler.h"

#include <QCoreApplication>
#include <QString>
#include <exception>

#include "app/display_message.h"
#include "app/window/modal_dialogs.h"

void RunEventHandler(QWidget* window, TModalDialogs& dialogs,
                     const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& failure) {
    dialogs.ShowFailure(window, QCoreApplication::applicationName(),
                        QString::fromStdString(DisplayMessage(failure.what())));
  }
}
