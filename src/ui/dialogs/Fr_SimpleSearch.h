#pragma once

#include "ui/dialogs/Fr_Search.h"

#include <memory>

namespace jrx::dialogs {
class SimpleSearchPrivate;
}

// A lookup over any table of the company database that has an Id, a code
// column and a description column: the user types part of a description and
// the dialog hands back the code of the chosen row (SelectedCode).
//
// TableName, CodeField, DescField and Filter are pieces of the statement
// written by the program, never text the user typed; the typed text only
// travels as the parameter GetCode. Each show rebuilds the statement and the
// columns from them; the grid stays empty until the first search. A wrong
// table, column or filter is rejected by the database at that search (the
// error goes to the application's error handler; the dialog stays open).
class JRX_EXPORT TFrSimpleSearch : public TFrSearch {
    Q_OBJECT
public:
    explicit TFrSimpleSearch(QWidget* parent = nullptr);
    ~TFrSimpleSearch() override;

    QString CodeField; // handed back; "Code" when blank
    QString DescField; // searched, shown and sorted on; "Description" when blank
    QString TableName; // what follows "From"
    QString Filter; // an extra condition joined with "And"; none when blank
    QString SearchCaption; // the window caption; "Search" when blank

    void FormShow() override;
    // Lists the rows whose description contains the search box's text.
    void BtSearchClick();

private:
    // The dialog's own workings, kept out of this header so that they may
    // change without a host being built again. Owned.
    std::unique_ptr<jrx::dialogs::SimpleSearchPrivate> d;
};

// The one simple search of the library: made by the first TDM::SimpleSearch
// and reused by every later call; freed together with the company module,
// whose connection it searches. Null until the first call.
extern JRX_EXPORT TFrSimpleSearch* FrSimpleSearch;
