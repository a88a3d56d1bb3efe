// The action dialog opened from the main window: a new barcode action with its presets, its
// code taken from the chosen activity and its tests reporting what failed, and an edit
// cancelled with "Storno".
#include "configuration/app/ufActionSet.h"
#include "tests/configuration/app/DialogTestSupport.h"
#include "tests/support/Utf8Text.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTreeView>

using settest::Child;
using settest::OnModal;

namespace {


// A loopback port nobody listens on.
int closedPort() {
    QTcpServer s;
    // Port 0 asks the system for a free port. The number is read while s still listens; returning
    // destroys s, which closes the socket, so a later connection to that port finds no listener.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// QComboBox emits activated() for a choice made by the user, not for setCurrentIndex(), so a test
// that just set the index would skip whatever the dialog does on activated(). The signal is
// therefore sent by hand after the index is in place.
void choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

class ActionDialogTest : public settest::MainWindowFixture {};

}  // namespace

TEST_F(ActionDialogTest, ANewBarcodeActionAndTestsThatTellWhatFailed) {
    openDemo();
    // Set before the dialog opens, so that the barcode test further down calls a port without a
    // listener and has to report an error.
    win->Model().D.Glob.HttpGet = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    OnModal<TfActionSet> add([&](TfActionSet& dlg) {
        EXPECT_EQ(Child<QComboBox>(dlg, "cbbMode")->currentText(), "SMS");
        EXPECT_EQ(Child<QLineEdit>(dlg, "eComPort")->text(), "1");
        EXPECT_EQ(Child<QLineEdit>(dlg, "edtPort")->text(), "25");
        EXPECT_TRUE(Child<QCheckBox>(dlg, "chkSslOn")->isChecked());
        EXPECT_EQ(Child<QLineEdit>(dlg, "edtPass")->echoMode(), QLineEdit::Password);
        // With an empty name "Ok" must leave the dialog open. The refusal box is answered and
        // recorded by the scripted prompt, and its text is checked once the dialog has closed.
        dlg.OkButton()->click();  // no name
        EXPECT_TRUE(dlg.isVisible());

        // The SMS test through a port that cannot be opened.
        Child<QLineEdit>(dlg, "eComPort")->setText("/nonexistent/tty");
        Child<QPushButton>(dlg, "btnSmsTest")->click();
        EXPECT_EQ(Child<QLabel>(dlg, "lblSmsResult")->text(), U("nepodařelo se aktivovat komunikační interface"));

        // The kind chosen by the user stands out among the tabs.
        QTabBar* tabs = Child<QTabWidget>(dlg, "pgc1")->tabBar();
        EXPECT_NE(tabs->tabTextColor(1), tabs->tabTextColor(2));
        // Entry 1 of the mode box belongs to tab 2, so tab numbers run one ahead of the mode
        // index. Tabs 1 and 2 differ in colour before the choice too, which is why the exact
        // colour of tab 2 is checked after it.
        choose(Child<QComboBox>(dlg, "cbbMode"), 1);
        EXPECT_EQ(tabs->tabTextColor(2), QColor(0, 80, 200));
        EXPECT_NE(tabs->tabTextColor(1), tabs->tabTextColor(2));

        // The code follows the chosen activity and meaning; an activity without an end code
        // leaves no code.
        choose(Child<QComboBox>(dlg, "cbbActName"), 1);
        EXPECT_EQ(Child<QLineEdit>(dlg, "edtBarCode")->text(), "PRODUCT-A7");
        choose(Child<QComboBox>(dlg, "cbbBeginEnd"), 1);
        EXPECT_EQ(Child<QLineEdit>(dlg, "edtBarCode")->text(), "");
        // Back to the begin meaning, which brings the code PRODUCT-A7 back after it was emptied;
        // the saved record below is expected to hold "Begin" with that code.
        choose(Child<QComboBox>(dlg, "cbbBeginEnd"), 0);
        Child<QComboBox>(dlg, "cbbTvkName")->setEditText("Lis 1");

        // No collector runs at its address.
        Child<QPushButton>(dlg, "btnBarTest")->click();
        EXPECT_TRUE(Child<QLabel>(dlg, "lblBarResult")->text().startsWith("Error - "))
            << Child<QLabel>(dlg, "lblBarResult")->text().toStdString();
        // Nor a mail server at this port.
        Child<QLineEdit>(dlg, "edtFrom")->setText("kordel@example.invalid");
        Child<QLineEdit>(dlg, "edtTo")->setText("mistr@example.invalid");
        Child<QLineEdit>(dlg, "edtHost")->setText("127.0.0.1");
        Child<QLineEdit>(dlg, "edtPort")->setText(QString::number(closedPort()));
        Child<QCheckBox>(dlg, "chkSslOn")->setChecked(false);
        Child<QPushButton>(dlg, "btnEmlTest")->click();
        const QString memo = Child<QPlainTextEdit>(dlg, "mmoEml")->toPlainText();
        EXPECT_TRUE(memo.contains(U("E-mailem se nepodařilo odeslat\nChyba :"))) << memo.toStdString();
        // The sender field was filled in above, so the report has to be about something other than
        // the sender.
        EXPECT_FALSE(memo.contains("sender")) << memo.toStdString();
        // Text that is no number does not become 0 here: the saved SMTPport is 25, the preset, and
        // not the closed port typed for the test. The COM port field differs, as its path without
        // a number is saved as 0.
        Child<QLineEdit>(dlg, "edtPort")->setText("x");

        Child<QLineEdit>(dlg, "eName")->setText(U("Začátek A7"));
        Child<QTabWidget>(dlg, "pgc1")->setCurrentIndex(2);
        settest::SaveShot(dlg, "kordel-action");
        dlg.OkButton()->click();
    });
    click("vstDoItAdd");
    EXPECT_EQ(add.met, 1);
    // The prompt keeps each box it was asked to show, so one joined text covers both the refused
    // "Ok" and the SMS result.
    EXPECT_TRUE(prompt.texts().contains(U("Nelze zadat akci bez názvu"))) << prompt.texts().toStdString();
    EXPECT_TRUE(prompt.texts().contains(U("Testovací SMS - nepodařelo se aktivovat komunikační interface")));
    ASSERT_EQ(win->Model().D.DoIt.size(), 1u);
    const TSetNode<TvstDoItRec>& n = win->Model().D.DoIt[0];
    EXPECT_TRUE(n.Checked);
    EXPECT_EQ(n.R.PutMode, "PutBarCode");
    // The record keeps its text as an ANSI string, so the expected name goes through cp(), while
    // texts read from widgets are compared through U().
    EXPECT_EQ(n.R.PutBarAct, testsupport::cp("Výrobek A7"));
    EXPECT_EQ(n.R.PutBarStt, "Begin");
    EXPECT_EQ(n.R.PutBarCode, "PRODUCT-A7");
    EXPECT_EQ(n.R.PutComPort, 0);  // no number typed
    EXPECT_EQ(n.R.SMTPport, 25);
    EXPECT_FALSE(n.R.SSLOn);
    EXPECT_EQ(n.R.ServerName, "127.0.0.1");
    EXPECT_TRUE(win->Model().AreaChanged(5));
}

TEST_F(ActionDialogTest, StornoKeepsTheActionAndItsPassword) {
    openDemo();
    TSetNode<TvstDoItRec> a;
    a.R.Name = "Mail";
    // A mode the box does not offer: the dialog shows entry 0 for it. Cancelling must leave "XYZ"
    // in the record and not the entry shown in its place.
    a.R.PutMode = "XYZ";
    a.R.SMTPport = 587;
    a.R.Password.Text = U("tajné");
    a.R.EmlTo = "mistr@example.invalid";
    win->Model().D.DoIt.push_back(a);
    // The action was put straight into the model's data, so the lists have to be told before row 0
    // can be selected in the view.
    win->Model().NotifyListsReloaded();
    // Resets the change marks, so that AreaChanged(5) at the end speaks for the dialog alone. The
    // copy is taken after this, as the state "Storno" has to keep.
    win->Model().AfterSave();
    const TSetData before = win->Model().D;
    OnModal<TfActionSet> cancel([&](TfActionSet& dlg) {
        EXPECT_EQ(Child<QComboBox>(dlg, "cbbMode")->currentIndex(), 0);
        auto* pass = Child<QLineEdit>(dlg, "edtPass");
        EXPECT_EQ(pass->text(), U("tajné"));
        EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
        Child<QCheckBox>(dlg, "chkShowPass")->setChecked(true);
        EXPECT_EQ(pass->echoMode(), QLineEdit::Normal);
        pass->setText("x");
        Child<QLineEdit>(dlg, "edtTo")->setText("y");
        choose(Child<QComboBox>(dlg, "cbbMode"), 2);
        dlg.StornoButton()->click();
    });
    QTreeView* v = win->ListView(TSetList::DoIt);
    v->setCurrentIndex(v->model()->index(0, 0));
    click("vstDoItEdit");
    EXPECT_EQ(cancel.met, 1);
    EXPECT_EQ(win->Model().D, before);
    EXPECT_FALSE(win->Model().AreaChanged(5));
}
