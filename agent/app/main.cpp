// ZelvaroAgent: the lyrics agent. Lives in the tray while the player runs, searches
// the web for the songs the display plug-in asks for, and saves what it finds as
// lyric files. It takes no arguments.

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <iostream>
#include <string>

#include <unistd.h>

#include "agent/core/instance/single_instance.h"
#include "agent/window/agent_window.h"
#include "shared/qt/qt_message_pump.h"

int main(int argc, char** argv) {
    // The guard comes before anything that could show itself: a second agent ends at
    // once, without a window, a tray icon or a word to the running one.
    const std::filesystem::path program = std::filesystem::path(argv[0]).filename();
    zelvaro::SingleInstanceGuard guard(program.empty() ? "ZelvaroAgent" : program.string());
    if (guard.State() == zelvaro::InstanceState::AlreadyRunning) {
        return 0;
    }
    if (guard.State() == zelvaro::InstanceState::Unguarded) {
        std::cerr << "ZelvaroAgent: no single-instance guard: " << guard.Error() << "\n";
    }

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("ZelvaroAgent"));
    // The window lives on in the tray while hidden; only closing it ends the program.
    app.setQuitOnLastWindowClosed(false);

    // Serves the agent window's messages from the event loop.
    zelvaro::QtMessagePump pump;
    const std::filesystem::path agentDirectory =
        QCoreApplication::applicationDirPath().toStdString();
    zelvaro::AgentWindow form(agentDirectory);
    std::string error;
    if (!form.Open(error)) {
        // Without its window the plug-in cannot reach the agent; searching by hand
        // still works, so the agent carries on.
        std::cerr << "ZelvaroAgent: the plug-in cannot reach this agent: " << error << "\n";
    }
    guard.Record("pid " + std::to_string(::getpid()) + " window " +
                 std::to_string(form.Link().Handle()));
    // Ends the loop once the handler that closed the window has answered.
    form.onClosed = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };
    form.StartMinimized();
    return app.exec();
}
