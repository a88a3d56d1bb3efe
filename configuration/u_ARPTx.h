#pragma once
// The network adapters of this computer as Kordel uses them: a list reloaded on request, from
// which the proposal of the collector's HTTP address takes the first usable IPv4 address. A
// computer without an adapter gives an empty list, never a failure.
#include "platform/NetAdapters.h"

#include <functional>
#include <vector>

class TARPManager {
public:
    using TLister = std::function<bool(std::vector<plat::NetAdapter>&)>;
    // The lister reads the system's adapters (a test passes its own).
    explicit TARPManager(TLister lister = plat::ListNetAdapters);

    // Reloads the adapter list: the number of adapters, 0 when there are none, -1 when the
    // system could not be asked (the list is then empty).
    int RefreshAdapters();
    int AdaptersCount() const { return static_cast<int>(adapters_.size()); }
    // The adapter at index (0-based, in the system's order), or nullptr outside the list.
    const plat::NetAdapter* GetAdapts(int index) const;

private:
    TLister lister_;
    std::vector<plat::NetAdapter> adapters_;
};

// The program's one manager (a test may put another in its place; nullptr puts it back).
TARPManager& GetARPManager();
void SetARPManager(TARPManager* manager);

// "http://" + the first address other than 0.0.0.0 of the adapters in list order + ":" + port
// + "/"; empty when there is none. Reloads the adapters first.
QString FirstAdapterHttpUrl(int port);
