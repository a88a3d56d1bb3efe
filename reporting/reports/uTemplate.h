#pragma once
// Report templates without their window: the filter part of Template_<name>.ini in CfgDirLo
// written from the filter, and applied to it again, with relative days ("Today", "Yesterday")
// and periods ("ThisWeek" ...) resolved on the clock's day of the application.
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// What a save writes of the filter.
struct TTemplateParts {
    bool Day1Date = true;     // "1 den    datum": the selected day
    bool Day1Relat = false;   // "1 den": today (0) or yesterday (1)
    int Day1RelatNdx = 0;
    bool OdDoDate = false;    // "Od - Do    datum": the from and to days
    bool OdDoRelat = false;   // "Od - Do": a relative period 0..7
    int OdDoRelatNdx = 2;
    bool Time = true;         // the time choice
    bool TvkSel = true, TvkGrp = false;  // workplaces one by one, by group
    bool ActSel = false, ActGrp = false;
};

// The keyword's index 0..7 ("Today" ... "LastYear"); -1 for another text.
int RelFromToNdx(const QString& keyword);
// Neither empty nor holding " ' * / : < > ? \ | or "..", so that it names one file of CfgDirLo.
bool TemplateNameValid(const QString& name);
QString TemplatePath(const QString& name);
// The filter part written as a new file (a temporary renamed over the old one, so that a failed
// write keeps the old template); false, after an error box, when the name is invalid or the
// file could not be written.
bool TemplateSaveFilter(const QString& name, const TTemplateParts& parts);
// The template file removed; false when there was none.
bool TemplateDelete(const QString& name);
// The filter part applied: days, time window, workplace and activity ticks; keys the template
// lacks leave the filter as it is. False when the file cannot be read.
bool TemplateApplyFilter(const QString& name);

// What the template window shows of a file: the status line, the parts it holds and the
// switches that would write the same parts again.
struct TTemplateInfo {
    bool Exists = false;
    QString Status;         // "Soubor s šablonou obsahuje nastavení pro : Filtry, " ...
    QString Parts;          // "Datum, Čas, " ...
    QStringList PartItems;  // "Datum", "Čas", "Pracoviště jednotlivě" ...
    TTemplateParts Switches;
    bool HasChart = false;
};
TTemplateInfo TemplateInfo(const QString& name);
// The rows (name, state) of one part of the template, as its view grid lists them.
std::vector<std::pair<QString, QString>> TemplatePartRows(const QString& name, const QString& part);
