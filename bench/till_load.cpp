// One till under load: the library started as a host starts it, then sales
// made one after another, each drawing a document number and posting its
// stock line and its customer balance, as the host suite does when it saves a
// sale. Message boxes are answered at once with OK and written out, so a
// refusal or a failed connection shows in the output instead of waiting.
//
//   bench-till-load --database DB --doccode CODE --date YYYY-MM-DD --branch CODE
//                   --warehouse ID --unit ID --customer ID --sales N
//
// Output, one line each: "number N" per number drawn, "posted" or "refused"
// per sale (refused: the stock line was refused, so the balance was not
// posted), "box TEXT" per message box, "error TEXT" for a database error
// (which ends the run). Exit status 0 when every sale was made or refused.

#include "args.h"
#include "library_start.h"

#include "services/JRXLib.h"
#include "services/company/Fr_DM.h"
#include "services/db/db_error.h"
#include "ui/widgets/application.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <cstdio>

using jrx::bench::Args;

namespace {

void print(const char* kind, const QString& text)
{
    std::printf("%s %s\n", kind, text.simplified().toUtf8().constData());
}

// Closes every modal dialog as soon as it shows, with its text written out.
void answerBoxes()
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts << label->text();
        print("box", texts.join(u' '));
        dialog->done(QDialog::Accepted);
    });
    timer->start(1);
}

} // namespace

int main(int argc, char** argv)
{
    const Args args(argc, argv);
    jrx::ui::ensureApplication();
    answerBoxes();
    jrx::bench::startLibrary(args, "bench-till-load");

    const QString docCode = QString::fromStdString(args.text("doccode"));
    const jrx::TDateTime date =
        jrx::TDateTime::fromDate(QDate::fromString(QString::fromStdString(args.text("date")), Qt::ISODate));
    const QString branch = QString::fromStdString(args.text("branch"));
    const int warehouse = args.integer("warehouse");
    const int unit = args.integer("unit");
    const int customer = args.integer("customer");
    try {
        for (int sale = args.integer("sales"); sale > 0; --sale) {
            print("number", DM->NextDocNo(docCode, date));
            // One piece sold; its amount of 1 goes on the customer's balance.
            if (!DM->UpdateProductOnHand(branch, unit, 0, warehouse, 0, -1, 0, date, date, true)) {
                print("refused", {});
                continue;
            }
            DM->UpdateCustomerBalance(branch, customer, customer, date, date, 1, 0, 0, 0, 0, 0, 0, 0);
            print("posted", {});
        }
    } catch (const jrx::db::DbError& error) {
        print("error", error.message());
        std::fflush(stdout);
        JRXLibClose();
        return 1;
    }
    std::fflush(stdout);
    JRXLibClose();
    return 0;
}
