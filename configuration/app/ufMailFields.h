#pragma once
// The e-mail fields shared by the action dialog and the administrator's mail page: server,
// port, account and password (shown as '*' unless "zobrazit" is ticked), TLS and authentication,
// the message, the test send with its memo, and the hidden "nastavit" that takes the test
// account of KordelApp.ini.
#include "configuration/uSetTestSend.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfMailFields : public QWidget {
    Q_OBJECT
public:
    // appIni: KordelApp.ini, which may hold the test account.
    TfMailFields(QWidget* parent, const QString& appIni);

    void SetFields(const TMailFields& f);
    TMailFields Fields() const;

    // "Testovací odeslání": one message with the fields; the result goes to the memo.
    void TestSend();

signals:
    // A field was edited (not by SetFields).
    void changed();

private:
    QString appIni_;
    bool loading_ = false;
    QLineEdit *host_, *port_, *user_, *pass_, *from_, *to_, *subj_, *body_;
    QCheckBox *ssl_, *auth_, *show_;
    QPlainTextEdit* memo_;
};
