// The company module's services in a timed loop, started the way a host
// starts the library (menu 12, user 7, the company database), in a program
// folder holding the kind and server files. Same options as bench-raw-services.
//
//   bench-services --server DIR --port 5432 --database DB --service NAME --calls N
//                  --customer ID --product ID --unit ID --pricetype ID --date YYYY-MM-DD
//                  --tax ID --doccode CODE --branch CODE --warehouse ID --quantity Q

#include "args.h"
#include "library_start.h"
#include "loop_timer.h"

#include "services/JRXLib.h"
#include "services/company/Fr_DM.h"

#include <QDate>
#include <QString>

#include <functional>

using jrx::bench::Args;

int main(int argc, char** argv)
{
    const Args args(argc, argv);
    jrx::bench::startLibrary(args, "bench-services");

    const int customer = args.integer("customer");
    const int product = args.integer("product");
    const int unit = args.integer("unit");
    const int priceType = args.integer("pricetype");
    const jrx::TDateTime date =
        jrx::TDateTime::fromDate(QDate::fromString(QString::fromStdString(args.text("date")), Qt::ISODate));
    const int tax = args.integer("tax");
    const QString docCode = QString::fromStdString(args.text("doccode"));
    const QString branch = QString::fromStdString(args.text("branch"));
    const int warehouse = args.integer("warehouse");
    const long double quantity = args.number("quantity");

    const std::string service = args.text("service");
    volatile long double sink = 0;
    std::function<void()> call;
    if (service == "GetPrice")
        call = [&] { sink = DM->GetPrice(customer, product, unit, priceType, date); };
    else if (service == "GetTaxRate")
        call = [&] { sink = DM->GetTaxRate(tax); };
    else if (service == "NextDocNo")
        call = [&] { sink = DM->NextDocNo(docCode, date).size(); };
    else if (service == "PeriodCanModify")
        call = [&] { sink = DM->PeriodCanModify(date); };
    else if (service == "UpdateProductOnHand")
        call = [&] { sink = DM->UpdateProductOnHand(branch, unit, 0, warehouse, 0, quantity, 0, date, date, true); };
    else
        Args::fail("unknown service " + service);
    jrx::bench::timeLoop(args.integer("calls"), call);
    JRXLibClose();
    return 0;
}
