#include "services/company/Fr_DM.h"

#include "services/core/ui_services.h"

bool TDM::SimpleSearch(const QString& SearchCaption, const QString& CodeField, const QString& DescField,
                       const QString& Filter, const QString& TableName)
{
    return jrx::core::uiServices().simpleSearch(*this, SearchCaption, CodeField, DescField, Filter, TableName);
}
