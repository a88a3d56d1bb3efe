#pragma once
// The export and import settings dialog: per column of the workplace and activity files the
// export switch and the import default, and the common switches of both. It edits a copy of the
// settings; "Ok" takes the controls and the caller writes them to KordelApp.ini, "Storno"
// changes nothing.
#include "configuration/app/ufSetDlg.h"
#include "configuration/uActImExSet.h"

#include <functional>
#include <vector>

class QTabWidget;

class TfActImExSet : public TSetDialog {
    Q_OBJECT
public:
    explicit TfActImExSet(QWidget* parent = nullptr);

    // Fills the controls from the settings and opens the page of the list (workplaces or
    // activities).
    void FormShow(const TActImExSettings& s, bool activityPage);
    // The controls taken over the settings shown: integer and real edits that hold no number keep
    // the value shown, No012WorkMode outside 0..2 becomes 0.
    TActImExSettings Taken() const;

    // The dialog as the main window's "Nastavení" buttons run it. On "Ok" the settings take the
    // controls and are written to the file (a failed write is shown); true then.
    static bool Run(QWidget* parent, TActImExSettings& s, const QString& appIniPath, bool activityPage);

protected:
    QString Refusal() override { return {}; }

private:
    template <typename Rec, typename Def>
    void columnPage(const std::vector<TCsvColumn<Rec, Def>>& columns, bool activities);
    void commonPage();

    // One control: shows its value from the settings, and takes it back into them.
    struct Binding {
        std::function<void(const TActImExSettings&)> show;
        std::function<void(TActImExSettings&)> take;
    };
    std::vector<Binding> bindings_;
    TActImExSettings shown_;
    QTabWidget* pages_ = nullptr;
};
