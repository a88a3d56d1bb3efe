/*
 * Fills the model's lists from the settings document, one node per usable name. LoadEntityLists
 * and LoadClientTerminals both run loadList, which takes the names of a list section in file
 * order, sorts out repeated and unusable ones, and lets the reader passed in fill a freshly
 * appended node. Rejected names are gathered and reported after the loop, in one prompt per kind,
 * so the prompts do not interrupt the reading of a list.
 */
#include "configuration/uSetLoad.h"

#include "common/uAnsiCompat.h"
#include "common/uKordelIni.h"
#include "common/uLanguage.h"
#include "configuration/uSetUi.h"
#include "platform/Prompt.h"

#include <QCoreApplication>

#include <unordered_set>

namespace {

enum class Splash { None, Units, Activities };

void reportNames(const char* section, const QString& what, const QString& names) {
    plat::PromptRequest r;
    r.caption = QCoreApplication::applicationName();
    r.text = LngWi("PozorChybaV", "Pozor, chyba v ") + KordelIni::FileName + " " + LngWi("Sekce", "sekce") + " [" +
             section + "].\n" + what + "\n" + names;
    r.icon = plat::PromptIcon::None;
    plat::prompt().ask(r);
}

template <typename Rec, typename Reader>
void loadList(const plat::IniDocument& d, TSetList list, std::vector<TSetNode<Rec>>& out, Reader read,
              TSetLoadIssues& issues, Splash splash, AnsiString (*cfgSection)(const AnsiString&)) {
    const char* section = ListSectionName(list);
    std::unordered_set<AnsiString> seen;
    QString repeated, unusable;
    int index = 0;
    const std::vector<AnsiString> names = ReadListNames(d, section);
    // Room for all names at once spares moving the nodes read so far; it is an upper limit, since
    // skipped names add none.
    out.reserve(out.size() + names.size());
    for (const AnsiString& name : names) {
        if (splash != Splash::None) {
            SetWindow().SplashText((splash == Splash::Units ? LngWi("CteSeNastPrac", "Čte se nastavení pracoviště ")
                                                            : LngWi("CteSeNastAkt", "Čte se nastavení aktivity ")) +
                                   QString::number(index));
            SetWindow().ProcessMessages();
        }
        // Counted before the tests below, so the splash number follows the place in the file and
        // skipped names use up a number.
        ++index;
        // Recording the name comes before the check for usability: an unusable name listed twice
        // appears once in each report.
        if (!seen.insert(name).second) {
            repeated += Wi(name) + "\n";
            continue;
        }
        // A name that no section can carry would read as defaults and could never be written.
        if (AnTrim(name).empty() || !plat::IniDocument::validSectionName(cfgSection(name))) {
            unusable += Wi(name) + "\n";
            continue;
        }
        // The node is appended first and filled in place, so it stays in the list whatever read
        // reports in issues.
        read(d, name, out.emplace_back(), issues);
    }
    if (!repeated.isEmpty()) reportNames(section, LngWi("OpakujeSeText", "Opakuje se text:"), repeated);
    if (!unusable.isEmpty())
        reportNames(section, LngWi("NazevNelzePouzit", "Název nelze použít (vynecháno):"), unusable);
}

}  // namespace

void LoadEntityLists(const plat::IniDocument& d, TSetData& data, TSetLoadIssues& issues) {
    loadList(d, TSetList::Units, data.Units, ReadUnit, issues, Splash::Units, UnitCfgSection);
    loadList(d, TSetList::Activity, data.Activity, ReadActivity, issues, Splash::Activities, ActivityCfgSection);
    SetWindow().SplashText(LngWi("CteSeNastAkci", "Čte se nastavení akcí"));
    loadList(d, TSetList::DoIt, data.DoIt, ReadDoIt, issues, Splash::None, ActionCfgSection);
    SetWindow().SplashText(LngWi("CteSeNastUdal", "Čte se nastavení událostí"));
    loadList(d, TSetList::EvtStt, data.EvtStt, ReadEvtStt, issues, Splash::None, EvtSttCfgSection);
    SetWindow().SplashText(LngWi("CteSeNastIdent", "Čte se nastavení identifikátorů"));
    loadList(d, TSetList::BarMark, data.BarMark, ReadBarMark, issues, Splash::None, BarMarkCfgSection);
}

void LoadClientTerminals(const plat::IniDocument& d, TSetData& data, TSetLoadIssues& issues) {
    loadList(d, TSetList::Clients, data.Clients, ReadClient, issues, Splash::None, ClientCfgSection);
}
