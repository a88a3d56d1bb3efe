#pragma once
// The pages of the whole-operation options on the main window ("Ukončení aktivit", "Speciální
// kódy", "Další možnosti" under "Celý provoz") and the activities' sub-page "Automatické
// přidání". Every control is bound to one value of the settings by the table of uSetOptions;
// the shift hours and the colour warning are edit boxes with an up-down each, and the three
// shifts stay a ring of 24 hours. The values live in the model; these pages show them.
#include "configuration/uSetModel.h"
#include "configuration/uSetOptions.h"

#include <QWidget>

#include <array>
#include <map>

class QAbstractButton;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

// A spin control without its own box (the edit box beside it shows the number): arrows that
// move a position between a minimum and a maximum, reported when the mouse is released.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QWidget* parent, const char* name, int min, int max);
    int Position() const { return position_; }
    void SetPosition(int p);
    int Min() const { return min_; }
    int Max() const { return max_; }
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

signals:
    // An arrow was released; the position has moved (or stayed at its bound).
    void released(int position);

private:
    int min_, max_, position_;
    QToolButton *up_ = nullptr, *down_ = nullptr;
};

class TOptionPages : public QObject {
    Q_OBJECT
public:
    // Builds the three pages into pgcCePr and the sub-page "Automatické přidání" into pgcAct.
    TOptionPages(TSetModel& m, QTabWidget* pgcCePr, QTabWidget* pgcAct);

    // Shows the model's values (nothing is marked); the shift labels follow.
    void Load();

    TUpDown* UpDown(TUpDownId id) const { return upDowns_.at(id); }
    QLineEdit* UpDownEdit(TUpDownId id) const { return upDownEdits_.at(id); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* bound(QWidget* parent, const char* object);
    void bind(QWidget* w, const TGlobOption& o);
    // Two radio buttons for one value, alone in their group box.
    void radioPair(class QGroupBox* box, const char* first, const char* second);
    QWidget* upDownBox(QWidget* parent, TUpDownId id, const char* edit, const char* upDown);
    void upDownReleased(TUpDownId id);
    void upDownKey(TUpDownId id, int keyCode, bool colour);
    // A new position of an up-down: stored (a shift hour moves its neighbour), the up-downs
    // follow the stored hours on the next pass of the event loop, the labels at once.
    void applyChange(TUpDownId id);
    void syncUpDowns();
    void shiftLabels();
    static void setColour(QLineEdit* box, TBoxColour c);

    TSetModel& m_;
    bool loading_ = false;
    QLineEdit* autoEndTOut_ = nullptr;
    QCheckBox* autoEnd_ = nullptr;
    std::map<TUpDownId, TUpDown*> upDowns_;
    std::map<TUpDownId, QLineEdit*> upDownEdits_;
    std::vector<std::pair<QWidget*, const TGlobOption*>> controls_;
    std::array<QLabel*, 3> lengths_{};
    QLabel* sumWarning_ = nullptr;
    QFrame* redLine_ = nullptr;
};
