#pragma once
// Small helpers of Tarvex's windows: texts written in UTF-8 in the source, and a child widget
// created with its component name (the objectName the language files and the tests find).
#include <QString>
#include <QWidget>

#include <utility>

inline QString u(const char* utf8) { return QString::fromUtf8(utf8); }

template <class T, class... A>
T* named(QWidget* parent, const char* name, A&&... args) {
    auto* w = new T(std::forward<A>(args)..., parent);
    w->setObjectName(name);
    return w;
}

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include <functional>

// A settings dialog: a change enables "Uložit", which saves and closes; "Zrušit" closes
// without saving; "Uložit" is disabled whenever the dialog is shown.
class TSettingsDialog : public QDialog {
public:
    explicit TSettingsDialog(QWidget* parent) : QDialog(parent) {}

protected:
    // The row of the two buttons; save runs on "Uložit" before the dialog closes.
    QHBoxLayout* SaveCloseButtons(std::function<void()> save) {
        btnSave_ = named<QPushButton>(this, "btnSave", u("Uložit"));
        auto* close = named<QPushButton>(this, "btnClose", u("Zrušit"));
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(btnSave_);
        row->addWidget(close);
        connect(btnSave_, &QPushButton::clicked, this, [this, save = std::move(save)] {
            save();
            accept();
        });
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        return row;
    }
    void EnableSave() { btnSave_->setEnabled(true); }
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        btnSave_->setEnabled(false);
    }
    QPushButton* btnSave_ = nullptr;
};
