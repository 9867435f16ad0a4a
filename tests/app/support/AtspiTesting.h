#pragma once

#include <QString>
#include <QStringList>

namespace fernholm::test {

// Starts the accessibility bus of the session bus (a desktop session starts it at login): Qt's
// AT-SPI bridge joins it once its launcher is there. Returns why it could not, or nothing.
QString startAccessibilityBus();

// What a pyatspi client said and how it ended.
struct AtspiClientRun {
    bool finished = false; // within its time
    int exitCode = -1;
    QString output; // its standard output; its errors go to the test's
};

// Runs the pyatspi client `script` with `arguments` under Debian's own interpreter (the one
// python3-pyatspi is installed for), with this process's id first. The event loop runs meanwhile:
// the client calls into this process.
AtspiClientRun runAtspiClient(const QString& script, const QStringList& arguments);

} // namespace fernholm::test
