/*
 * Checks a template request in steps, then applies the filter part and after it the chart part. An
 * early refusal ends the call before either part is touched, and a mode that selects neither part
 * ends it with true. Refusals over the name or the file are reported through one helper, which
 * picks a message box or an alert line by the asker.
 */
#include "reporting/views/uTemplates.h"

#include "common/uAnsiCompat.h"
#include "common/uTvgGlob.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/reports/uTemplate.h"
#include "reporting/views/uReportWindow.h"

#include <QFile>
#include <QFileInfo>

namespace {

void tell(TTemplateAsker asker, const QString& text) {
    if (asker == TTemplateAsker::User)
        plat::ShowMessage("Tarvex", text, plat::PromptIcon::Error);
    else
        AddWStrToAlerts(text);
}

// A file that exists but cannot be read as one (a folder, no permission).
bool unreadable(const QString& path) {
    // A missing file does not count as unreadable: the chart part accepts a template without one.
    if (!QFileInfo::exists(path)) return false;
    QFile f(path);
    return !QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly);
}

}  // namespace

bool cbbSablonyClickFunc3(char mode, const QString& name, TTemplateAsker asker) {
    if (FilterViews().StartupRunning() || name.isEmpty()) return false;
    const bool filter = mode == 'F' || mode == 'X', chart = mode == 'G' || mode == 'X';
    if (!filter && !chart) return true;
    // The name becomes part of a file name: it must not lead out of the program's folder.
    if (!TemplateNameValid(name)) {
        tell(asker, QString::fromUtf8("Neplatné jméno šablony") + " : \"" + name + "\"");
        return false;
    }
    const QString path = TemplatePath(name);
    if (unreadable(path)) {
        tell(asker, Wi(L_NeCistSoubor) + "\r" + path);
        return false;
    }
    bool ok = true;
    // In mode 'X' the chart part still runs after a failed filter part; the result reports the
    // filter part alone.
    if (filter) ok = TemplateApplyFilter(name) && !aTvk_RowNdx.empty();
    if (chart && QFileInfo::exists(path) && plat::IniFile(path).Snapshot().sectionExists("ChartSet"))
        ReportWindow().ChartSetApply(path);
    return ok;
}
