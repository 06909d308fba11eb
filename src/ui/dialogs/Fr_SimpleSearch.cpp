#include "ui/dialogs/Fr_SimpleSearch.h"

#include "services/core/text_normalize.h"
#include "services/db/query.h"
#include "ui/dialogs/query_table_model.h"

#include <QLabel>
#include <QLineEdit>

TFrSimpleSearch* FrSimpleSearch = nullptr;

namespace {

QString orDefault(const QString& text, const QString& fallback)
{
    return jrx::core::trimBlanks(text).isEmpty() ? fallback : text;
}

} // namespace

TFrSimpleSearch::TFrSimpleSearch(QWidget* parent) : TFrSearch(parent)
{
    setObjectName(QStringLiteral("FrSimpleSearch"));
    setWindowTitle(QStringLiteral("ค้นหา"));
    LbCode->setText(QStringLiteral("รายละเอียด"));
    EdCode->setFixedWidth(294);
    BtSearchOnClick = [this] { BtSearchClick(); };
}

void TFrSimpleSearch::FormShow()
{
    TFrSearch::FormShow();
    setWindowTitle(orDefault(SearchCaption, QStringLiteral("Search")));
    CloseSearch();
    CodeField = orDefault(CodeField, QStringLiteral("Code"));
    DescField = orDefault(DescField, QStringLiteral("Description"));

    QSearch->clearSql();
    QSearch->addSql(QStringLiteral("Select Id, ") + DescField + QStringLiteral(", ") + CodeField +
                    QStringLiteral(" From ") + TableName + QStringLiteral(" Where (") + DescField +
                    QStringLiteral(" Like :GetCode) "));
    if (!jrx::core::trimBlanks(Filter).isEmpty())
        QSearch->addSql(QStringLiteral("And (") + Filter + QStringLiteral(")"));
    QSearch->addSql(QStringLiteral("Order By ") + DescField);

    DSearch->columnList().clear();
    AddColumn(DescField, 30, QStringLiteral("รายละเอียด"));
    AddColumn(CodeField, 20, QStringLiteral("Code"));
    ApplyColumns();

    TargetField = CodeField;
    EdCode->clear();
    EdCode->setFocus();
}

void TFrSimpleSearch::AddColumn(const QString& FieldName, int Width, const QString& Title)
{
    DSearch->columnList() << FieldName + QLatin1Char('\t') + QString::number(Width) + QLatin1Char('\t') + Title;
}

void TFrSimpleSearch::BtSearchClick()
{
    QSearch->close();
    QSearch->setParamText(QStringLiteral("GetCode"), QStringLiteral("%") + EdCode->text() + QStringLiteral("%"));
    OpenSearch();
}
