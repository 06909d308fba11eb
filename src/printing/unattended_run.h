#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QTimer;
class QWidget;

namespace jrx::printing {

// A print dialog call with no operator in front of the screen: the demo on a
// machine without a display, a smoke run after deployment. When the
// environment variable JRX_UNATTENDED_SNAPSHOTS names a folder, each message
// box the call shows is saved there as box-N.png and answered with its
// default button, and the print dialog, once visible and its mail request
// settled (at most ten seconds later), is saved as print-dialog.png and
// closed through its own BExit button. What it did goes to the jrx.ui log.
class UnattendedRun : public QObject {
    Q_OBJECT
public:
    // Null when the variable is not set: an ordinary call, driven by the user.
    static std::unique_ptr<UnattendedRun> startIfAsked();
    ~UnattendedRun() override;

private:
    explicit UnattendedRun(const QString& folder);
    void step();
    void save(QWidget* widget, const QString& name);

    QString m_folder;
    QTimer* m_timer = nullptr;
    int m_boxes = 0;
    int m_dialogTicks = 0;
};

} // namespace jrx::printing
