/*
 * Warns that both this viewer and the service are set to start the collector, and offers one
 * button that settles it by turning the viewer's restarting off.
 */
#include "supervision/view/uCoreViewAlert.h"

#include "common/uLanguage.h"
#include "platform/IniFile.h"
#include "supervision/uCoreViewModel.h"
#include "supervision/uInspektorUtils.h"
#include "supervision/view/uCoreViewSet.h"

#include <QVBoxLayout>

TfCoreViewAlert* fCoreViewAlert = nullptr;

TfCoreViewAlert::TfCoreViewAlert(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("fCoreViewAlert");
    setWindowTitle(QStringLiteral("QuillonView - upozornění"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 165, 0));
    setPalette(p);
    auto* l = new QVBoxLayout(this);
    lbl1 = new QLabel(QStringLiteral("Bylo detekováno chybné nastavení"), this);
    lbl1->setObjectName("lbl1");
    QFont f = lbl1->font();
    f.setBold(true);
    lbl1->setFont(f);
    lbl2 = new QLabel(QStringLiteral("QuillonView nemůže spouštět sledování, pokud ho spouští QuillonService"), this);
    lbl2->setObjectName("lbl2");
    btn1 = new QPushButton(QStringLiteral("Opravit nastavení"), this);
    btn1->setObjectName("btn1");
    l->addWidget(lbl1);
    l->addWidget(lbl2);
    l->addWidget(btn1);
    connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    if (Language) Language->RewriteForm(this);
    adjustSize();
    // The size is frozen after the language rewrite, so that translated texts count in the size
    // hint.
    setFixedSize(sizeHint());
    fCoreViewAlert = this;
}

// The setting lives in three places and all are changed: the global for the running program, the
// tick box, and the ini file for the next start. Were the box left ticked, a later save in the
// settings window would hand the old value back.
void TfCoreViewAlert::btn1Click() {
    InspIfCoreNotRunThenRestart = false;
    if (fCoreViewSet) fCoreViewSet->chk04->setChecked(false);
    plat::IniFile ini(QuillonViewIniPath());
    ini.WriteBool(QuillonViewIni::Glob::Section, QuillonViewIni::Glob::InspIfCoreNotRunThenRestart, false);
    close();
}
