#pragma once

#include <QList>
#include <QModelIndex>
#include <QUrl>
#include <QWidget>
#include <cstdint>

class ActivitiesItemDelegate;
class ActivitiesTableModel;
class ActivityChart;
class AppSettings;
class FitActivityModel;
class LastRowHandled;

namespace Ui {
class ActivityForm;
}

// The activities page: the recorded rides with a search field, the chosen
// ride in an activity chart, delete, export and import, and a drop area for
// ride files. A double-click hands the ride to the analysis page.
class ActivityForm : public QWidget
{
    Q_OBJECT

public:
    ActivityForm(QWidget *parent, ActivitiesTableModel *model, AppSettings *settings);
    ~ActivityForm() override;

    // Selects the row with that id (keeping the current index), loads its
    // ride into the chart and scrolls to it.
    void selectActivityById(uint32_t id);

signals:
    // The page's own activity, just loaded with the double-clicked ride.
    void sig_onActivityDoubleClicked(FitActivityModel *activity);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_tableViewClicked(QModelIndex index);
    void on_tableViewDoubleClicked(QModelIndex index);
    void on_tableViewSelectionChanged(QModelIndex current, QModelIndex previous);
    void on_deleteActivityButtonClicked();
    void on_exportActivityButtonClicked();
    void on_importActivityButtonClicked();
    void on_searchLineEditReturnPressed();
    void on_searchLineEditTextChanged();
    void on_setRecordingIntervall(int value);

private:
    enum class Kind { Unsupported, Fit, Zav };
    enum class Draw { Nothing, Chart };

    void connectSettings();
    void setDescription();
    void loadRow(const QModelIndex &index);
    bool loadRide(const QModelIndex &index, Draw draw);
    void forgetUnreadableRide();
    void forgetClosedLibrarysRide();
    QVariant rideIdAt(const QModelIndex &index) const;
    void importDropped(const QList<QUrl> &urls);
    bool importFile(const QString &path, Kind kind, uint32_t *newId);
    static QString readRide(const QString &path, Kind kind, FitActivityModel *ride);
    void refuseFile(Kind kind, const QString &problem);
    static QString importFailure(Kind kind);
    // Files larger than their format's cap are refused before any importer reads them.
    static qint64 maxImportBytes(Kind kind);
    static Kind kindOfName(const QString &name);
    static Kind kindOfFilter(const QString &nameFilter);

    Ui::ActivityForm *ui = nullptr;
    AppSettings *settings = nullptr;
    FitActivityModel *activity = nullptr;
    ActivitiesTableModel *model = nullptr;
    ActivityChart *chart = nullptr;
    ActivitiesItemDelegate *delegate = nullptr;
    // The ride loaded last, by its row id: a click on it does nothing.
    LastRowHandled *lastRow = nullptr;
};
