#pragma once
// The user menu of the main window and the results window of its programs: the sent command
// and the program's text in the memo; the browser below it shows local pages only (it runs no
// script), addresses of the web open in the system browser. Host 1 of the browser routing.
#include "reporting/views/uExtProg.h"
#include "reporting/views/uWebBro.h"

#include <QObject>
#include <QWidget>

#include <array>

class QAction;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QTextBrowser;

class TfExtProgRes : public QWidget, public IExtProgRes, public IWebBroHost {
    Q_OBJECT
public:
    explicit TfExtProgRes(QWidget* parent = nullptr);
    ~TfExtProgRes() override;

    // ---- IExtProgRes ----
    bool ResVisible() override { return isVisible(); }
    void ResShow() override;
    void ResCaption(const QString& caption) override { setWindowTitle(caption); }
    void MemoShow(const QStringList& lines) override;
    // ---- IWebBroHost ----
    void Navigate(const QString& url) override;
    bool HostVisible() override { return isVisible(); }
    void HostShow() override { ResShow(); }
    void PagePanelShow(bool visible) override;

private:
    QPlainTextEdit* mmo1_;
    QTextBrowser* wbOdDo_;
    QWidget* pnl4_;
};

// "User" (miUser) with miU1..miU9 in a menu bar.
class TUserMenuBar : public QObject, public IUserMenu {
    Q_OBJECT
public:
    explicit TUserMenuBar(QMenuBar* bar);
    ~TUserMenuBar() override;
    QMenu* Menu() const { return miUser_; }

    void UserMenuShow(bool visible, const QString& caption) override;
    void UserItemShow(int k, bool visible, const QString& caption) override;
    void UserItemsEnable(bool enabled) override;

private:
    QMenu* miUser_;
    std::array<QAction*, 9> miU_{};
};
