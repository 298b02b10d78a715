#pragma once

#include <QString>

// The application's title, shown in the taskbar and on message boxes: the
// executable's file name without its folder, cut before its first ".", with
// every character after the first in lower case.
QString ApplicationTitle(const QString& executablePath);
