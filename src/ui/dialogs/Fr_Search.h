#pragma once

#include "services/base/export.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class QTimer;
namespace jrx::db {
class Query;
}
namespace jrx::dialogs {
class QueryTableModel;
class SearchPrivate;
} // namespace jrx::dialogs

// The lookup dialog every search of the host suite is built on: a search box,
// a result grid over QSearch and Select / Cancel. The statement of QSearch and
// the action of BtSearch come from a descendant or a caller; the dialog fixes
// what all lookups share: the fade-in, the keys, the colours of cancelled and
// inactive rows, the refusal to pick a cancelled document and the result.
//
// Use: create it, set CaptionSearch and TargetField, give QSearch a statement
// and BtSearchOnClick an action that runs it (OpenSearch), exec() it. After
// QDialog::Accepted, SelectedCode holds the TargetField column of the chosen
// row as text; after anything else it is empty.
//
// QSearch runs on the company connection, so the company module (DM) must
// exist when the dialog is created, and the dialog must be freed before it.
// Errors of the database (a wrong statement, a TargetField the result lacks)
// are not caught by the dialog: they go to the application's error handler
// and the dialog stays as it was.
class JRX_EXPORT TFrSearch : public QDialog {
    Q_OBJECT
public:
    explicit TFrSearch(QWidget* parent = nullptr);
    ~TFrSearch() override;

    // --- Inputs and result ----------------------------------------------------
    QString CaptionSearch; // the window caption; "ค้นหา" when blank
    QString TargetField; // the column handed back; "code" when blank
    QString SelectedCode; // the chosen row's TargetField, or empty

    // --- Components (children of the dialog) ---------------------------------
    QFrame* PanelHead = nullptr;
    QLabel* LbCode = nullptr;
    QLineEdit* EdCode = nullptr; // upper case; cleared at every show
    QPushButton* BtSearch = nullptr;
    QPushButton* BtOk = nullptr;
    QPushButton* BtCancel = nullptr;
    QTableView* GridSearch = nullptr;
    QStatusBar* fcStatusBar1 = nullptr;
    QTimer* TimerAlphaBlend = nullptr;
    jrx::db::Query* QSearch = nullptr;
    jrx::dialogs::QueryTableModel* DSearch = nullptr; // the grid's rows, copied from QSearch

    // The search action, run by BtSearch and by Enter anywhere but the grid.
    // None in the base dialog.
    std::function<void()> BtSearchOnClick;

    // Fade-in state: on from creation until the first fade-in has ended.
    bool AlphaBlend = true;
    int AlphaBlendValue = 0; // 0 (transparent) to 255 (opaque)

    // The five status bar panels, built at creation: two text panels, the
    // Num Lock and Caps Lock indicators and a last text panel.
    static constexpr int StatusPanelCount = 5;
    QLabel* statusPanel(int index) const; // null outside 0 .. StatusPanelCount - 1
    // The width of each of the two text panels for a form this wide (outer
    // width, border included).
    static int statusTextPanelWidth(int formOuterWidth);

    // Opens QSearch (with the parameters already set) and shows its rows with
    // the first one current; CloseSearch closes it and empties the grid.
    // OpenSearch raises the database's error.
    void OpenSearch();
    void CloseSearch();

    // Shows the grid's registered columns (DSearch->columnList()) with their
    // widths; with none registered the grid shows every column of QSearch.
    void ApplyColumns();

    // --- Event handlers -------------------------------------------------------
    void FormCreate();
    // Runs at every showing; a descendant's show step runs this first.
    virtual void FormShow();
    void FormKeyDown(QKeyEvent* key);
    // Decides a close: false keeps the dialog open. May turn `modalResult`
    // into Rejected.
    bool FormClose(int& modalResult);
    void GridSearchDblClick();
    void TimerAlphaBlendTimer();
    // The colour of a row of the grid (a DSearch row), as blue*65536 +
    // green*256 + red, or none for the normal colours. It goes to the text
    // of the selected row and to the background of the others.
    std::optional<int> GridSearchCalcCellColors(int row) const;

    // The DSearch row behind a row of the grid as sorted on screen.
    int modelRow(int gridRow) const;

    // The dialog's client area as designed.
    static constexpr int ClientWidth = 594;
    static constexpr int ClientHeight = 368;

    // Waits for the user; where nobody can answer (an unattended run, no
    // display) it is closed as its close box closes it, at once.
    int exec() override;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The dialog's own workings, kept out of this header so that they may
    // change without a host being built again. Owned; what it points at are
    // Qt children of the dialog.
    std::unique_ptr<jrx::dialogs::SearchPrivate> d;
};
