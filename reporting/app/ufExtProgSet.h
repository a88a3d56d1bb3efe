#pragma once
// "Spouštění dalších programů": the user menu's caption and item count, and per item its name,
// place in the menu and command line or address. Saving writes them and rebuilds the menu
// (ExtProgSaveSettings).
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

class TfExtProgSet : public QDialog {
    Q_OBJECT
public:
    explicit TfExtProgSet(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void itemChosen(int index);
    void addItem();
    void positionChosen(int pos);
    void nameTyped();
    void save();
    void positionsFill(int selected);
    void pathOf(const QString& name);

    QLineEdit *edtExecMainItem_, *edtExecItemLen_, *edtExecMenuName_, *edtExecPath_;
    QComboBox *cbbExecItemList_, *cbbExecMenuPos_;
    QLabel* lbl8_;
};
