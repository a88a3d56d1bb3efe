/*
 * Answers lookups by name and by activity from indexes cached per hour slot, with one more for the
 * workplace settings. A lookup compares the stored key with the model's current generation and
 * lengths, rebuilds the index when they differ, and for the hour slots hands out a span into the
 * cached vectors, so a rebuild of that slot invalidates it. Name lookups also compare what they
 * found with the name asked for and rebuild once on a mismatch; the activity lookup relies on the
 * key alone.
 */
#include "reporting/views/uCellIndex.h"

#include <array>
#include <unordered_map>
#include <vector>

namespace {

// What an index was built from; it is rebuilt when any part differs.
struct TIndexKey {
    // An all-ones length matches no real vector, so the first lookup in a slot builds its index
    // even when the slot is empty.
    uint64_t generation = ~uint64_t{0};
    size_t length = ~size_t{0};
    size_t acts = 0;
    bool operator==(const TIndexKey&) const = default;
};

struct TSlotNames {
    TIndexKey key;
    std::unordered_map<AnsiString, std::pair<int, int>> byName;  // offset and count in `positions`
    std::vector<int> positions;
};

struct TSlotActs {
    TIndexKey key;
    std::vector<std::vector<TActRecMinutes>> byAct;  // one list per row of aAct_Eval
};

std::array<TSlotNames, HodSlotCount> gNames;
std::array<TSlotActs, HodSlotCount> gActs;

struct TSetNames {
    TIndexKey key;
    std::unordered_map<AnsiString, int> last;
} gSetNames;

size_t slotIndex(int h) { return static_cast<size_t>(h - HodSlotFirst); }

void buildNames(TSlotNames& ix, const std::vector<TTvk_H_ourSumRec>& slot, const TIndexKey& key) {
    ix.key = key;
    ix.byName.clear();
    ix.positions.clear();
    // Counted first, so that each name's positions lie together in index order.
    std::unordered_map<AnsiString, int> counts;
    for (const auto& r : slot) ++counts[r.H_TvkName];
    int offset = 0;
    for (const auto& [name, n] : counts) {
        // The count starts at 0 and serves as the fill cursor of the loop below. For slot names A,
        // B, A with A placed at offset 0 and B at 2, the filled positions are 0, 2, 1.
        ix.byName.emplace(name, std::make_pair(offset, 0));
        offset += n;
    }
    ix.positions.resize(static_cast<size_t>(offset));
    for (size_t i = 0; i < slot.size(); ++i) {
        auto& [off, n] = ix.byName[slot[i].H_TvkName];
        ix.positions[static_cast<size_t>(off + n++)] = static_cast<int>(i);
    }
}

std::span<const int> lookupNames(const TSlotNames& ix, const AnsiString& name) {
    auto it = ix.byName.find(name);
    if (it == ix.byName.end()) return {};
    return std::span<const int>(ix.positions).subspan(static_cast<size_t>(it->second.first),
                                                     static_cast<size_t>(it->second.second));
}

bool positionsHold(std::span<const int> pos, const std::vector<TTvk_H_ourSumRec>& slot, const AnsiString& name) {
    for (int p : pos)
        if (p >= static_cast<int>(slot.size()) || slot[static_cast<size_t>(p)].H_TvkName != name) return false;
    return true;
}

void buildActs(TSlotActs& ix, const std::vector<TTvk_H_ourSumRec>& slot, const TIndexKey& key) {
    ix.key = key;
    ix.byAct.assign(key.acts, {});
    for (size_t ri = 0; ri < slot.size(); ++ri) {
        const auto& lists = slot[ri].H_ActNameNdx;
        for (size_t o = 0; o < TMinuteLists<int32_t>::kCount; ++o)
            for (int32_t a : lists[o]) {
                // Rows outside aAct_Eval name no activity of the grids.
                if (a < 0 || static_cast<size_t>(a) >= key.acts) continue;
                auto& recs = ix.byAct[static_cast<size_t>(a)];
                // Records are walked in ascending order, so looking at the back entry is enough to
                // keep one entry per record. A row found in lists 0 and 3 of a record ends with
                // minutes = 9.
                if (recs.empty() || recs.back().rec != static_cast<int>(ri))
                    recs.push_back({static_cast<int>(ri), 0});
                recs.back().minutes |= uint64_t{1} << o;
            }
    }
}

}  // namespace

std::span<const int> HodRecsOf(int h, const AnsiString& name) {
    if (!THodSlots::valid(h)) return {};
    const auto& slot = aTvk_Hod[h];
    TSlotNames& ix = gNames[slotIndex(h)];
    const TIndexKey key{DayModelGeneration, slot.size(), 0};
    if (!(ix.key == key)) buildNames(ix, slot, key);
    std::span<const int> pos = lookupNames(ix, name);
    if (!positionsHold(pos, slot, name)) {
        // The slot was refilled without the model saying so: build again rather than trust it.
        buildNames(ix, slot, key);
        pos = lookupNames(ix, name);
    }
    return pos;
}

int TvkSetLastOf(const AnsiString& name) {
    const TIndexKey key{DayModelGeneration, aTvk_Set.size(), 0};
    auto lookup = [&]() {
        auto it = gSetNames.last.find(name);
        return it == gSetNames.last.end() ? -1 : it->second;
    };
    auto build = [&]() {
        gSetNames.key = key;
        gSetNames.last.clear();
        // A later entry overwrites an earlier one of the same name, which is what makes the stored
        // index the last.
        for (size_t i = 0; i < aTvk_Set.size(); ++i) gSetNames.last[aTvk_Set[i].S_TvkName] = static_cast<int>(i);
    };
    if (!(gSetNames.key == key)) build();
    int i = lookup();
    // The array's length is part of the key, so a found index is in range and comparing the name
    // is enough.
    if (i >= 0 && aTvk_Set[static_cast<size_t>(i)].S_TvkName != name) {
        build();
        i = lookup();
    }
    return i;
}

std::span<const TActRecMinutes> HodActRecsOf(int h, int actRow) {
    if (!THodSlots::valid(h) || actRow < 0 || static_cast<size_t>(actRow) >= aAct_Eval.size()) return {};
    const auto& slot = aTvk_Hod[h];
    TSlotActs& ix = gActs[slotIndex(h)];
    const TIndexKey key{DayModelGeneration, slot.size(), aAct_Eval.size()};
    if (!(ix.key == key)) buildActs(ix, slot, key);
    // buildActs made one list per row of aAct_Eval, the size actRow was tested against above, so
    // the index is in range. A row that no record ran gives an empty span.
    return ix.byAct[static_cast<size_t>(actRow)];
}
