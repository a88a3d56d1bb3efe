// CSV import of workplaces and activities: whatever bytes a file holds, every entry it makes has
// a name that can stand in a section name and no two entries share one; and what it made,
// written out and read back into an empty list, is written the same again.
#include "configuration/uSetCsv.h"
#include "platform/Prompt.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_set>

namespace {

// Messages of the import go nowhere.
class SilentPrompt final : public plat::IPrompt {
public:
    plat::PromptAnswer ask(const plat::PromptRequest&) override { return plat::PromptAnswer::Ok; }
};

template <typename Rec>
void checkNames(const std::vector<TSetNode<Rec>>& nodes) {
    std::unordered_set<std::string> seen;
    for (const auto& n : nodes) {
        if (!CheckEntityName(plat::AnsiToWide(RecName(n.R))).isEmpty()) __builtin_trap();
        if (!seen.insert(plat::AnsiUpper(RecName(n.R))).second) __builtin_trap();
    }
}

AnsiString exportList(const TSetData& d, TSetList list, const TActImExSettings& s) {
    return list == TSetList::Units ? BuildUnitsCsv(d, s) : BuildActivitiesCsv(d, s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentPrompt prompt;
    plat::setPrompt(&prompt);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (TSetList list : {TSetList::Units, TSetList::Activity}) {
        TSetData d;
        // One entry there before, so that rows can meet an existing name.
        if (list == TSetList::Units)
            d.Units.emplace_back().R.TvkName = "Lis";
        else
            d.Activity.emplace_back().R.Name = "Lis";
        TActImExSettings s;
        s.DuplAddOrRepl = size % 2 == 0;
        TSetPending pending;
        ImportCsvText(d, list, s, pending, bytes);
        checkNames(d.Units);
        checkNames(d.Activity);

        // Only what the import wrote; the file format escapes nothing, so the round trip holds
        // while no value holds a quote.
        std::erase_if(d.Units, [](const auto& n) { return n.R.ImpTyp == 0; });
        std::erase_if(d.Activity, [](const auto& n) { return n.R.ImpTyp == 0; });
        const AnsiString first = exportList(d, list, s);
        const size_t columns = list == TSetList::Units ? 38 : 20;
        const size_t rows = list == TSetList::Units ? d.Units.size() : d.Activity.size();
        if (first.empty() || static_cast<size_t>(std::count(first.begin(), first.end(), '"')) != 2 * columns * rows)
            continue;
        TSetData again;
        TSetPending none;
        ImportCsvText(again, list, s, none, first);
        if (exportList(again, list, s) != first) __builtin_trap();
    }
    return 0;
}
