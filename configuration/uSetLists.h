#pragma once
// The six entity lists of Kordel's main window as item models over the configuration model:
// what each column shows, the check box that switches an entity on, the header sorting of the
// workplace and activity lists, the incremental search in them, and removal. The windows show
// these models; the entity dialogs add and replace nodes through them.
#include "configuration/uSetModel.h"

#include <QAbstractTableModel>

// ---- Column texts (computed from the record) ----
QString UnitColumnText(const TvstTVKonRec& r, int column);
QString ActivityColumnText(const TvstActivityRec& r, int column);
QString EvtSttColumnText(const TvstEvtSttRec& r, int column);
QString DoItColumnText(const TvstDoItRec& r, int column);
QString BarMarkColumnText(const TvstBarMarkRec& r, int column);
QString ClientColumnText(const TvstClientsRec& r, int column);

// ---- Sort comparisons of the workplace and activity lists: <0, 0, >0 ----
int CompareUnits(const TvstTVKonRec& a, const TvstTVKonRec& b, int column);
int CompareActivities(const TvstActivityRec& a, const TvstActivityRec& b, int column);

// The import state of a workplace or activity node (0, or the mark of a pending import).
inline constexpr int ImportStateRole = Qt::UserRole + 1;

class TSetListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TSetListModel(TSetModel& model, TSetList list, QObject* parent = nullptr);

    TSetList List() const { return list_; }
    bool HasCheckBox() const { return list_ != TSetList::Clients; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The check box: the new state stays in the node; the list's change area is marked (nothing
    // is marked before loading has finished).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    QString NameAt(int row) const;
    // The question before removing the node at row: the list's text, the name in double quotes.
    QString RemovalQuestion(int row) const;
    // Removes the node and marks the list's area; the row to focus afterwards (the next node,
    // or the one before when it was the last), -1 when the list is empty.
    int RemoveNode(int row);

    // Header click (workplaces and activities): the same column again flips the order, another
    // column sorts ascending. The node order - the order of saving - follows.
    void HeaderClicked(int column);
    int SortColumn() const { return sortColumn_; }
    bool SortAscending() const { return sortAscending_; }

    // Count texts under the workplace and activity lists.
    std::array<QString, 3> CountTexts() const;

    // After nodes were changed outside the model (a load, a merge).
    void Reload();

    // A node made by a dialog goes to the end of the list and the list's area is marked; its row.
    template <typename Rec>
    int AppendNode(TSetNode<Rec> node);
    // A dialog changed the node at row: it is shown again and the list's area is marked.
    void NodeChanged(int row);
    // After a dialog closed, also a cancelled one: the count labels are shown again.
    void RefreshCounts() { emit countsChanged(); }

signals:
    void countsChanged();

private:
    TSetModel& m_;
    TSetList list_;
    int sortColumn_ = -1;
    bool sortAscending_ = true;
};

template <typename Rec>
int TSetListModel::AppendNode(TSetNode<Rec> node) {
    auto& nodes = NodesOf<Rec>(m_.D);
    const int row = static_cast<int>(nodes.size());
    beginInsertRows(QModelIndex(), row, row);
    nodes.push_back(std::move(node));
    endInsertRows();
    m_.MarkSettingsChanged(ListArea(list_));
    emit countsChanged();
    return row;
}

// The incremental search over the names of a list: matches of the upper-cased text in the
// upper-cased names, counted in list order, and a chosen match.
class TListSearch {
public:
    // Entering the edit box.
    void Enter() { SelId = 1; }
    // The text changed: counts again, keeps the choice within the count, chooses.
    int TextChanged(const TSetListModel& list, const QString& text);
    // Up and down arrows: the previous or next match; the row chosen (-1 none).
    int Up(const TSetListModel& list, const QString& text);
    int Down(const TSetListModel& list, const QString& text);
    // The label beside the box: count, " (^", chosen number, "ˇ)"; "-" when nothing matches.
    QString Label() const { return label_; }

    int SelCnt = 0;
    int SelId = 1;

private:
    int count(const TSetListModel& list, const QString& text) const;
    int choose(const TSetListModel& list, const QString& text);
    QString label_;
};
