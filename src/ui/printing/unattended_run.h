#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QTimer;

namespace jrx::printing {

// A print dialog call with no operator in front of the screen: the demo on a
// machine without a display, a smoke run after deployment (see
// ui::nobodyCanAnswer). The message boxes answer themselves there; the print
// dialog, once visible and its mail request settled (at most ten seconds
// later), is saved as print-dialog.png when a snapshot folder is set and
// closed through its own BExit button. What it did goes to the jrx.ui log.
class UnattendedRun : public QObject {
    Q_OBJECT
public:
    // Null when somebody can answer: an ordinary call, driven by the user.
    static std::unique_ptr<UnattendedRun> startIfAsked();
    ~UnattendedRun() override;

private:
    UnattendedRun();
    void step();

    QTimer* m_timer = nullptr;
    int m_dialogTicks = 0;
};

} // namespace jrx::printing
