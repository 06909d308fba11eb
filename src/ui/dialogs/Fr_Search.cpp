#include "ui/dialogs/Fr_Search.h"

#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/core/text_normalize.h"
#include "services/db/query.h"
#include "ui/dialogs/key_preview.h"
#include "ui/dialogs/query_table_model.h"
#include "ui/dialogs/upper_case_edit.h"
#include "ui/widgets/color_ref.h"
#include "ui/widgets/error_guard.h"
#include "ui/widgets/unattended.h"
#include "ui/widgets/widget_placement.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int HeadColour = 16311512; // red 216, green 228, blue 248
constexpr int CancelledColour = 8421631; // red 255, green 128, blue 128
constexpr int ClearedColour = 16755370; // red 170, green 170, blue 255
// The form's fixed single border: 3 pixels on either side of the client area.
constexpr int FormBorder = 3;
constexpr int NumLockPanelWidth = 30;
constexpr int CapsLockPanelWidth = 35;
constexpr int FadeStep = 20;
constexpr int Opaque = 255;

// Paints the colour of a row's flags: into the text of the selected row (its
// background is the selection colour) and into the background of the others.
class RowColourDelegate : public QStyledItemDelegate {
public:
    explicit RowColourDelegate(TFrSearch* form) : QStyledItemDelegate(form), m_form(form) { }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const std::optional<int> colour = m_form->GridSearchCalcCellColors(m_form->modelRow(index.row()));
        if (!colour)
            return;
        const QColor c = jrx::ui::fromColorRef(*colour);
        if (option->state & QStyle::State_Selected) {
            option->palette.setColor(QPalette::Active, QPalette::HighlightedText, c);
            option->palette.setColor(QPalette::Inactive, QPalette::HighlightedText, c);
        } else {
            option->backgroundBrush = c;
        }
    }

private:
    TFrSearch* m_form;
};

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::ClickFocus); // no tab stop
    button->setAutoDefault(false); // Enter is the form's to handle
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

bool isBlank(const QString& text)
{
    return jrx::core::trimBlanks(text).isEmpty();
}

} // namespace

namespace jrx::dialogs {

// What the lookup dialog keeps to itself. It stands at namespace scope, not
// nested in TFrSearch, so that it stays hidden: a class nested in an exported
// one is exported with it.
class SearchPrivate {
public:
    explicit SearchPrivate(TFrSearch& form) : form(form) { }

    void buildHeadPanel();
    void buildGrid();
    void buildStatusBar();
    // Gives each registered column of the grid the width DSearch asks for.
    void applyColumnWidths();
    void updateLockIndicators(const QKeyEvent* key);

    TFrSearch& form;
    QLabel* statusPanels[TFrSearch::StatusPanelCount] = {};
    QSortFilterProxyModel* sorted = nullptr; // the grid's rows in the order of the clicked title
    KeyPreview* keyPreview = nullptr;
};

void SearchPrivate::buildHeadPanel()
{
    form.PanelHead = new QFrame(&form);
    form.PanelHead->setObjectName(QStringLiteral("PanelHead"));
    form.PanelHead->setFixedHeight(34);
    form.PanelHead->setAutoFillBackground(true);
    QPalette headPalette = form.PanelHead->palette();
    headPalette.setColor(QPalette::Window, jrx::ui::fromColorRef(HeadColour));
    form.PanelHead->setPalette(headPalette);

    form.LbCode = new QLabel(QStringLiteral("รหัส"), form.PanelHead);
    form.LbCode->setObjectName(QStringLiteral("LbCode"));
    form.LbCode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form.EdCode = new QLineEdit(form.PanelHead);
    form.EdCode->setObjectName(QStringLiteral("EdCode"));
    forceUpperCase(form.EdCode);
    form.BtSearch = makeButton(QStringLiteral("BtSearch"), QStringLiteral("ค้นหา"), form.PanelHead);
    form.BtOk = makeButton(QStringLiteral("BtOk"), QStringLiteral("เลือก"), form.PanelHead);
    form.BtCancel = makeButton(QStringLiteral("BtCancel"), QStringLiteral("ยกเลิก"), form.PanelHead);

    auto* head = new QHBoxLayout(form.PanelHead);
    head->setContentsMargins(6, 4, 6, 4);
    head->addWidget(form.LbCode);
    head->addWidget(form.EdCode, 1);
    head->addWidget(form.BtSearch);
    head->addStretch();
    head->addWidget(form.BtOk);
    head->addWidget(form.BtCancel);
}

void SearchPrivate::buildGrid()
{
    sorted = new QSortFilterProxyModel(&form);
    sorted->setSourceModel(form.DSearch);
    sorted->setSortRole(QueryTableModel::SortRole);

    form.GridSearch = new QTableView(&form);
    form.GridSearch->setObjectName(QStringLiteral("GridSearch"));
    form.GridSearch->setModel(sorted);
    form.GridSearch->setItemDelegate(new RowColourDelegate(&form));
    form.GridSearch->setEditTriggers(QAbstractItemView::NoEditTriggers);
    form.GridSearch->setSelectionBehavior(QAbstractItemView::SelectRows);
    form.GridSearch->setSelectionMode(QAbstractItemView::SingleSelection);
    form.GridSearch->setFocusPolicy(Qt::ClickFocus); // no tab stop
    form.GridSearch->setAlternatingRowColors(true);
    form.GridSearch->verticalHeader()->hide();
    QPalette gridPalette = form.GridSearch->palette();
    gridPalette.setColor(QPalette::AlternateBase, gridPalette.color(QPalette::ToolTipBase));
    // The chosen row stays marked while the search box has the focus.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        gridPalette.setColor(QPalette::Inactive, role, gridPalette.color(QPalette::Active, role));
    form.GridSearch->setPalette(gridPalette);

    QHeaderView* titles = form.GridSearch->horizontalHeader();
    titles->setDefaultAlignment(Qt::AlignCenter);
    titles->setSectionsClickable(true);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; }").arg(jrx::ui::fromColorRef(HeadColour).name()));
    // Titles sort the rows on the screen; until one is clicked the rows keep
    // the order of the statement.
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    form.GridSearch->setSortingEnabled(true);

    // The row the user sees as current is QSearch's current row. The handler
    // reaches the dialog, not this part, which goes before the dialog's
    // children do.
    QObject::connect(form.GridSearch->selectionModel(), &QItemSelectionModel::currentRowChanged, &form,
                     jrx::ui::guarded([dialog = &form](const QModelIndex& current) {
                         if (current.isValid() && dialog->QSearch->active())
                             dialog->QSearch->moveTo(dialog->modelRow(current.row()));
                     }));
    // A double-click counts anywhere on the grid, on a row or not.
    form.GridSearch->viewport()->installEventFilter(&form);
}

void SearchPrivate::buildStatusBar()
{
    const int textWidth = TFrSearch::statusTextPanelWidth(TFrSearch::ClientWidth + 2 * FormBorder);
    const int widths[TFrSearch::StatusPanelCount] = {textWidth, textWidth, NumLockPanelWidth, CapsLockPanelWidth, 0};
    for (int i = 0; i < TFrSearch::StatusPanelCount; ++i) {
        auto* panel = new QLabel(form.fcStatusBar1);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        statusPanels[i] = panel;
        const bool lockIndicator = i == 2 || i == 3;
        panel->setAlignment(lockIndicator ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        if (widths[i] > 0) {
            panel->setFixedWidth(widths[i]);
            panel->setAutoFillBackground(true);
            QPalette face = panel->palette();
            face.setColor(QPalette::Window, face.color(QPalette::Button));
            panel->setPalette(face);
            form.fcStatusBar1->addWidget(panel);
        } else {
            form.fcStatusBar1->addWidget(panel, 1);
        }
    }
}

void SearchPrivate::updateLockIndicators(const QKeyEvent* key)
{
    // Only X11 reports the lock keys, in the state mask that comes with each
    // key: Lock for Caps Lock and Mod2 for Num Lock.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    constexpr quint32 LockMask = 0x02;
    constexpr quint32 Mod2Mask = 0x10;
    const quint32 state = key->nativeModifiers();
    statusPanels[2]->setText(state & Mod2Mask ? QStringLiteral("NUM") : QString());
    statusPanels[3]->setText(state & LockMask ? QStringLiteral("CAPS") : QString());
}

void SearchPrivate::applyColumnWidths()
{
    const int charWidth = form.GridSearch->fontMetrics().averageCharWidth();
    for (int column = 0; column < form.DSearch->columnCount(); ++column)
        if (const int chars = form.DSearch->columnWidthChars(column); chars > 0)
            form.GridSearch->setColumnWidth(column, chars * charWidth + 2 * charWidth);
}

} // namespace jrx::dialogs

TFrSearch::TFrSearch(QWidget* parent) : QDialog(parent), d(std::make_unique<jrx::dialogs::SearchPrivate>(*this))
{
    setObjectName(QStringLiteral("FrSearch"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);

    d->buildHeadPanel();

    QSearch = new jrx::db::Query(this);
    QSearch->setObjectName(QStringLiteral("QSearch"));
    QSearch->setConnection(DM ? DM->PGDATA : nullptr);
    DSearch = new jrx::dialogs::QueryTableModel(QSearch, this);
    DSearch->setObjectName(QStringLiteral("DSearch"));
    d->buildGrid();

    fcStatusBar1 = new QStatusBar(this);
    fcStatusBar1->setObjectName(QStringLiteral("fcStatusBar1"));
    fcStatusBar1->setFixedHeight(20);
    fcStatusBar1->setSizeGripEnabled(false);

    TimerAlphaBlend = new QTimer(this);
    TimerAlphaBlend->setObjectName(QStringLiteral("TimerAlphaBlend"));
    TimerAlphaBlend->setInterval(1);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addWidget(PanelHead);
    form->addWidget(GridSearch, 1);
    form->addWidget(fcStatusBar1);

    d->keyPreview = new jrx::dialogs::KeyPreview(this, [this](QKeyEvent* key) { FormKeyDown(key); });
    connect(BtSearch, &QPushButton::clicked, this, jrx::ui::guarded([this] {
                if (BtSearchOnClick)
                    BtSearchOnClick();
            }));
    connect(BtOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(TimerAlphaBlend, &QTimer::timeout, this, jrx::ui::guarded([this] { TimerAlphaBlendTimer(); }));

    FormCreate();
}

TFrSearch::~TFrSearch() = default;

void TFrSearch::FormCreate()
{
    AlphaBlend = true;
    AlphaBlendValue = 0;
    setWindowOpacity(0.0);
    d->buildStatusBar();
}

int TFrSearch::statusTextPanelWidth(int formOuterWidth)
{
    return (formOuterWidth - NumLockPanelWidth - CapsLockPanelWidth) / 2 - 4;
}

QLabel* TFrSearch::statusPanel(int index) const
{
    return index >= 0 && index < StatusPanelCount ? d->statusPanels[index] : nullptr;
}

void TFrSearch::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window the system shows again (restored from the task bar) is no new
    // showing.
    if (event->spontaneous())
        return;
    jrx::ui::centreOverActiveWindowOrScreen(this);
    jrx::ui::guarded([this] { FormShow(); })();
}

void TFrSearch::FormShow()
{
    if (isBlank(CaptionSearch))
        CaptionSearch = QStringLiteral("ค้นหา");
    setWindowTitle(CaptionSearch);
    if (isBlank(TargetField))
        TargetField = QStringLiteral("code");
    SelectedCode.clear();
    EdCode->clear();
    if (EdCode->isVisible() && EdCode->isEnabled())
        EdCode->setFocus();
    d->keyPreview->setEnabled(true);
    if (AlphaBlend)
        TimerAlphaBlend->start();
    CloseSearch();
}

void TFrSearch::TimerAlphaBlendTimer()
{
    if (!AlphaBlend)
        return;
    AlphaBlendValue = std::min(AlphaBlendValue + FadeStep, Opaque);
    setWindowOpacity(AlphaBlendValue / double(Opaque));
    if (AlphaBlendValue >= Opaque) {
        TimerAlphaBlend->stop();
        AlphaBlend = false;
    }
}

void TFrSearch::FormKeyDown(QKeyEvent* key)
{
    d->updateLockIndicators(key);
    // The controls themselves, not their names: a descendant may rename them.
    const QWidget* focused = focusWidget();
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focused == GridSearch)
            done(QDialog::Accepted);
        else if (BtSearchOnClick)
            BtSearchOnClick();
        break;
    case Qt::Key_Escape:
        done(QDialog::Rejected);
        break;
    case Qt::Key_Down:
        if (focused == EdCode)
            GridSearch->setFocus();
        break;
    default:
        break;
    }
}

bool TFrSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GridSearch->viewport() && event->type() == QEvent::MouseButtonDblClick)
        jrx::ui::guarded([this] { GridSearchDblClick(); })();
    return QDialog::eventFilter(watched, event);
}

void TFrSearch::GridSearchDblClick()
{
    if (QSearch->active())
        done(QDialog::Accepted);
}

int TFrSearch::exec()
{
    if (jrx::ui::closedWhereNobodyCanAnswer(*this))
        return result();
    return QDialog::exec();
}

void TFrSearch::done(int result)
{
    bool close = false;
    jrx::ui::guarded([&] { close = FormClose(result); })();
    if (close)
        QDialog::done(result);
}

bool TFrSearch::FormClose(int& modalResult)
{
    if (modalResult == QDialog::Accepted && !QSearch->isEmpty()) {
        SelectedCode = QSearch->fieldAsText(TargetField);
        if (QSearch->hasField(QStringLiteral("DelFlag")) &&
            QSearch->fieldAsText(QStringLiteral("DelFlag")) == QLatin1String("Y")) {
            DmConfig->ShowMessage(QStringLiteral("เอกสารถูกยกเลิกแล้ว"));
            SelectedCode.clear();
            return false;
        }
        return true;
    }
    SelectedCode.clear();
    modalResult = QDialog::Rejected;
    return true;
}

std::optional<int> TFrSearch::GridSearchCalcCellColors(int row) const
{
    std::optional<int> colour;
    if (!QSearch->active())
        return colour;
    const auto flagIs = [&](const char* column, bool wantYes) {
        const QString name = QLatin1String(column);
        return DSearch->hasField(name) && (DSearch->fieldText(row, name) == QLatin1String("Y")) == wantYes;
    };
    if (flagIs("delflag", true))
        colour = CancelledColour;
    if (flagIs("clear", true))
        colour = ClearedColour;
    if (flagIs("active", false))
        colour = CancelledColour;
    return colour;
}

int TFrSearch::modelRow(int gridRow) const
{
    return d->sorted->mapToSource(d->sorted->index(gridRow, 0)).row();
}

void TFrSearch::OpenSearch()
{
    QSearch->open();
    DSearch->refresh();
    d->applyColumnWidths();
    if (d->sorted->rowCount() > 0)
        GridSearch->setCurrentIndex(d->sorted->index(0, 0));
}

void TFrSearch::CloseSearch()
{
    QSearch->close();
    DSearch->refresh();
    d->applyColumnWidths();
}

void TFrSearch::ApplyColumns()
{
    DSearch->applyColumnList();
    d->applyColumnWidths();
}
