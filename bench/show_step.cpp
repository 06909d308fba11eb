// The print dialog's show step, from the call to the visible dialog, split by
// phase. The library is started as a host starts it; the dialog is closed as
// soon as its modal loop runs. Phases are read from what the show step leaves
// behind, without hooks in the library: the approval files' birth and change
// times (statx) and the times of the network layer's log lines.
//
//   bench-show --database DB --form FORMCODE --doc DOCNO --approval-dir DIR
//
// Prints one line of "name=seconds" pairs, each counted from the call.

#include "args.h"
#include "library_start.h"

#include "services/JRXLib.h"
#include "ui/printing/Fr_DocPrintForm_2010.h"
#include "ui/widgets/application.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

using jrx::bench::Args;

namespace {

double nowSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t); // the clock file times are written in
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double seconds(const statx_timestamp& t)
{
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct FileTimes {
    double born = 0, changed = 0;
};

FileTimes timesOf(const QString& path)
{
    struct statx info { };
    if (statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BTIME | STATX_MTIME, &info) != 0)
        Args::fail("no file " + path.toStdString());
    return {seconds(info.stx_btime), seconds(info.stx_mtime)};
}

// The time of the first and of the last log line that starts with each marker.
class LogMarks {
public:
    static void install() { s_previous = qInstallMessageHandler(&LogMarks::handle); }
    static double first(const QString& marker) { return s_first.count(marker) ? s_first[marker] : 0; }
    static double last(const QString& marker) { return s_last.count(marker) ? s_last[marker] : 0; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        const double now = nowSeconds();
        for (const QString& marker :
             {QStringLiteral("FTP session with"), QStringLiteral("FTP upload of"), QStringLiteral("web request")}) {
            if (message.startsWith(marker)) {
                s_first.try_emplace(marker, now);
                s_last[marker] = now;
            }
        }
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline std::map<QString, double> s_first, s_last;
};

// Records when the dialog's modal loop first runs with the dialog shown, then closes it.
class VisibleWatch : public QObject {
public:
    double visibleAt = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->inherits("TFrDocPrintForm_2010") && visibleAt == 0) {
            auto* dialog = static_cast<QDialog*>(watched);
            QTimer::singleShot(0, dialog, [this, dialog] {
                visibleAt = nowSeconds();
                dialog->reject();
            });
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    const Args args(argc, argv);
    const QString approvalDir = QString::fromStdString(args.text("approval-dir"));
    qputenv("JRX_APPROVAL_DIR", approvalDir.toUtf8());
    LogMarks::install();
    jrx::bench::startLibrary(args, "bench-show");
    VisibleWatch watch;

    const double start = nowSeconds();
    // The library's start-up makes no application object: the first window
    // makes it, so it belongs to the first show step.
    jrx::ui::ensureApplication();
    qApp->installEventFilter(&watch);
    jrx::printing::ShowDocPrintForm(QString::fromStdString(args.text("form")), QString::fromStdString(args.text("doc")),
                                    QStringLiteral("N"), QString());
    if (watch.visibleAt == 0)
        Args::fail("the print dialog was never shown");

    const QDir folder(approvalDir);
    const QStringList pdfs = folder.entryList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}, QDir::Files);
    const QStringList pages = folder.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.JPG")}, QDir::Files);
    if (pdfs.size() != 1 || pages.isEmpty())
        Args::fail("the show step left no approval PDF and pages in " + approvalDir.toStdString());
    const FileTimes pdf = timesOf(folder.filePath(pdfs.first()));
    double pagesDone = 0;
    for (const QString& page : pages)
        pagesDone = std::max(pagesDone, timesOf(folder.filePath(page)).changed);

    // A mark the run did not leave (a log category switched off) is left out.
    const std::pair<const char*, double> marks[] = {
        {"pdf_begin", pdf.born},
        {"pdf_end", pdf.changed},
        {"jpeg_end", pagesDone},
        {"ftp_connected", LogMarks::first(QStringLiteral("FTP session with"))},
        {"ftp_end", LogMarks::last(QStringLiteral("FTP upload of"))},
        {"request", LogMarks::first(QStringLiteral("web request"))},
        {"visible", watch.visibleAt}};
    for (const auto& [name, at] : marks)
        if (at > 0)
            std::printf("%s=%.6f ", name, at - start);
    std::printf("pages=%lld\n", static_cast<long long>(pages.size()));
    JRXLibClose();
    return 0;
}
