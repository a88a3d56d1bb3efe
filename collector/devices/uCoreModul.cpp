/*
 * Defines the shared workplace table and finds a block's socket reactor through weak references
 * under one mutex, so callers of a block share the live one and a released one is made anew.
 */
#include "uCoreModul.h"

#include "platform/SocketReactor.h"

#include <algorithm>

std::deque<TModulRec> aTvkCore;
std::shared_mutex csTvkCoreSize;

TModulRec::TModulRec() {
    for (auto& c : CntInRun) c = -1;
    for (auto& c : CntInBak) c = -1;
    ReWriBeginDT = 0.0;
}

AnsiString TModulRec::getText(const AnsiString TModulRec::*field) const {
    std::lock_guard g(Lock);
    return this->*field;
}

void TModulRec::setText(AnsiString TModulRec::*field, const AnsiString& value) {
    std::lock_guard g(Lock);
    this->*field = value;
}

namespace {
std::mutex csTvkReactors;
std::vector<std::weak_ptr<plat::SocketReactor>> tvkReactors;  // csTvkReactors, by block
bool tvkReactorsOnLoop = false;                               // csTvkReactors
constexpr int kTvkPerReactor = 20;  // the block of one device thread
}  // namespace

std::shared_ptr<plat::SocketReactor> TvkReactorOf(int Ndx) {
    // Index 45 gives 45 / 20 = block 2; a negative index is raised to 0 and lands in block 0.
    const size_t block = static_cast<size_t>(std::max(0, Ndx) / kTvkPerReactor);
    std::lock_guard g(csTvkReactors);
    if (tvkReactors.size() <= block) tvkReactors.resize(block + 1);
    if (auto r = tvkReactors[block].lock()) return r;
    auto r = tvkReactorsOnLoop ? plat::SocketReactor::forThisThreadLoop() : std::make_shared<plat::SocketReactor>();
    tvkReactors[block] = r;
    return r;
}

void TvkReactorsOnEventLoop(bool on) {
    std::lock_guard g(csTvkReactors);
    // Read only when a reactor is made: a block whose reactor is still alive keeps it unchanged.
    tvkReactorsOnLoop = on;
}
