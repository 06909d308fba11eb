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

namespace jrx::dialogs {

// What the simple search keeps to itself, at namespace scope so that it stays
// hidden (a class nested in an exported one is exported with it).
class SimpleSearchPrivate {
public:
    explicit SimpleSearchPrivate(TFrSimpleSearch& form) : form(form) { }

    // Registers a column of the grid, widthChars characters wide (see
    // QueryTableModel::columnList).
    void addColumn(const QString& field, int widthChars, const QString& title);

    TFrSimpleSearch& form;
};

void SimpleSearchPrivate::addColumn(const QString& field, int widthChars, const QString& title)
{
    form.DSearch->columnList() << field + QLatin1Char('\t') + QString::number(widthChars) + QLatin1Char('\t') + title;
}

} // namespace jrx::dialogs

TFrSimpleSearch::TFrSimpleSearch(QWidget* parent)
    : TFrSearch(parent), d(std::make_unique<jrx::dialogs::SimpleSearchPrivate>(*this))
{
    setObjectName(QStringLiteral("FrSimpleSearch"));
    setWindowTitle(QStringLiteral("ค้นหา"));
    LbCode->setText(QStringLiteral("รายละเอียด"));
    EdCode->setFixedWidth(294);
    BtSearchOnClick = [this] { BtSearchClick(); };
}

TFrSimpleSearch::~TFrSimpleSearch() = default;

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
    d->addColumn(DescField, 30, QStringLiteral("รายละเอียด"));
    d->addColumn(CodeField, 20, QStringLiteral("Code"));
    ApplyColumns();

    TargetField = CodeField;
    EdCode->clear();
    EdCode->setFocus();
}

void TFrSimpleSearch::BtSearchClick()
{
    QSearch->close();
    QSearch->setParamText(QStringLiteral("GetCode"), QStringLiteral("%") + EdCode->text() + QStringLiteral("%"));
    OpenSearch();
}
