// The least a program can cost that is woken every 10 ms to hand a plug-in its frame:
// the player's kind of event loop (a widgets application) and a precise 10 ms timer
// that does nothing. host_follow_bench runs it beside the player over the same
// seconds, so that the player's figure can be read against what the machine charges
// for the wake-ups alone.
#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    frames.setInterval(10);
    frames.start();
    return QApplication::exec();
}
