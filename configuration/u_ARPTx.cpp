/*
 * Keeps the adapter list of the last refresh and builds an HTTP URL from it.
 */
#include "configuration/u_ARPTx.h"

TARPManager::TARPManager(TLister lister) : lister_(std::move(lister)) {}

int TARPManager::RefreshAdapters() {
    std::vector<plat::NetAdapter> list;
    // An empty std::function throws when called, so it is tested first and treated like a failed
    // listing.
    if (!lister_ || !lister_(list)) {
        adapters_.clear();
        return -1;
    }
    adapters_ = std::move(list);
    return AdaptersCount();
}

// The pointer leads into the list itself, so the next refresh makes it invalid.
const plat::NetAdapter* TARPManager::GetAdapts(int index) const {
    if (index < 0 || index >= AdaptersCount()) return nullptr;
    return &adapters_[static_cast<size_t>(index)];
}

namespace {
TARPManager* replaced = nullptr;
}

TARPManager& GetARPManager() {
    static TARPManager manager;
    return replaced ? *replaced : manager;
}

void SetARPManager(TARPManager* manager) { replaced = manager; }

QString FirstAdapterHttpUrl(int port) {
    TARPManager& m = GetARPManager();
    // The result needs no check: after a failure the list is empty and the loop does not run.
    m.RefreshAdapters();
    for (int i = 0; i < m.AdaptersCount(); ++i)
        for (const auto& a : m.GetAdapts(i)->Addresses)
            if (!a.Address.isEmpty() && a.Address != "0.0.0.0")
                return "http://" + a.Address + ":" + QString::number(port) + "/";
    return {};
}
