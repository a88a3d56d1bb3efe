/*
 * Builds the supervisors' window: two panels with a state and a test e-mail button, and a line
 * with the server's port. State and port come in through the view interface, for which the window
 * registers itself while it exists; the buttons go the other way, through CoreInspLink.
 */
#include "uCoreInspektor.h"

#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QPalette>
#include <QVBoxLayout>

TfCoreInspektor* fCoreInspektor = nullptr;

namespace {

QLabel* boldLabel(const QString& text, const char* name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Sets text, weight and colour together on each call, so going from on to off leaves nothing of
// the earlier look behind.
void showOne(QLabel* l, bool on) {
    l->setText(on ? QStringLiteral("Připojen") : QStringLiteral("Odpojen"));
    QFont f = l->font();
    f.setBold(on);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, on ? QColor(0, 128, 0) : QColor(0, 0, 0));
    l->setPalette(p);
}

}  // namespace

TfCoreInspektor::TfCoreInspektor(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("fCoreInspektor");
    setWindowTitle(QStringLiteral("Kontrolní programy"));
    auto* top = new QVBoxLayout(this);

    // One panel per supervisor: its name, its state and its test e-mail button.
    auto panel = [this, top](const char* pnlName, const char* lblName, const char* sttName, const char* btnName,
                             const QString& who, QWidget*& pnl, QLabel*& lbl, QLabel*& stt, QPushButton*& btn, int slot) {
        // The widget pointers are references to the class's members, so one lambda fills both
        // panels' fields.
        pnl = new QWidget(this);
        pnl->setObjectName(pnlName);
        auto* row = new QHBoxLayout(pnl);
        lbl = boldLabel(who, lblName, pnl);
        stt = new QLabel(pnl);
        stt->setObjectName(sttName);
        btn = new QPushButton(QStringLiteral("Odeslat správci testovací e-mail"), pnl);
        btn->setObjectName(btnName);
        row->addWidget(lbl);
        row->addWidget(stt);
        row->addStretch();
        row->addWidget(btn);
        // The slot number is captured by value because the parameter is gone by the time of a
        // click. With pnl as context the connection ends with the panel.
        QObject::connect(btn, &QPushButton::clicked, pnl, [slot] {
            // The link is looked up at the click, so a server installed after the window was built
            // is reached too.
            CoreInspLink->EmlRequest(slot);
        });
        top->addWidget(pnl);
    };
    panel("pnlSvc", "lblSvc", "lblSvcStt", "btnSvcEml", QStringLiteral("QuillonService"), pnlSvc, lblSvc, lblSvcStt,
          btnSvcEml, 2);
    panel("pnlView", "lblView", "lblViewStt", "btnViewEml", QStringLiteral("QuillonView"), pnlView, lblView,
          lblViewStt, btnViewEml, 1);

    pnlPort = new QWidget(this);
    pnlPort->setObjectName("pnlPort");
    auto* row = new QHBoxLayout(pnlPort);
    lblPortCap = new QLabel(QStringLiteral("Quillon spuštěn jako TCP server na portu:"), pnlPort);
    lblPortCap->setObjectName("lblPortCap");
    // The port may have been set before this window existed; the stored text covers that, and
    // ShowPort brings later changes.
    lblPort = new QLabel(CoreInspektorPortText(), pnlPort);
    lblPort->setObjectName("lblPort");
    row->addWidget(lblPortCap);
    row->addWidget(lblPort);
    row->addStretch();
    top->addWidget(pnlPort);

    // Fills the state labels, which are still empty, before the size is measured and fixed below.
    ShowState(false, false);
    adjustSize();
    setFixedSize(sizeHint());
    fCoreInspektor = this;
    // Registered last, because ShowState and ShowPort write to labels that must exist by then.
    CoreInspektorViewSet(this);
}

TfCoreInspektor::~TfCoreInspektor() {
    // Only the window that fCoreInspektor names takes back the registration, so the link keeps no
    // pointer to it and a newer window stays registered.
    if (fCoreInspektor == this) {
        fCoreInspektor = nullptr;
        CoreInspektorViewSet(nullptr);
    }
}

void TfCoreInspektor::ShowState(bool serviceOn, bool viewOn) {
    showOne(lblSvcStt, serviceOn);
    showOne(lblViewStt, viewOn);
}

void TfCoreInspektor::ShowPort(const QString& port) { lblPort->setText(port); }
