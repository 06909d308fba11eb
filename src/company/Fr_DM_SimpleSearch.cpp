#include "company/Fr_DM.h"

#include "dialogs/Fr_SimpleSearch.h"

bool TDM::SimpleSearch(const QString& SearchCaption, const QString& CodeField, const QString& DescField,
                       const QString& Filter, const QString& TableName)
{
    if (!FrSimpleSearch) {
        FrSimpleSearch = new TFrSimpleSearch();
        // The dialog searches on this module's connection, so it cannot
        // outlive the module.
        connect(this, &QObject::destroyed, [] {
            delete FrSimpleSearch;
            FrSimpleSearch = nullptr;
        });
    }
    FrSimpleSearch->TableName = TableName;
    FrSimpleSearch->CodeField = CodeField;
    FrSimpleSearch->DescField = DescField;
    FrSimpleSearch->Filter = Filter;
    FrSimpleSearch->SearchCaption = SearchCaption;
    return FrSimpleSearch->exec() == QDialog::Accepted;
}
