/*
 * Decides under one lock whether a new connection gets a slot, and keeps the entries and the count
 * per address in step. An admitted connection stays counted until it is released or its slot is
 * taken over. Nothing is closed here: the caller acts on the evicted and expired ids.
 */
#include "platform/ConnSlots.h"

#include <algorithm>

namespace plat {

// Connections already admitted keep their slots and deadlines; new limits count from the next
// admission.
void ConnSlots::setLimits(const Limits& limits) {
    std::lock_guard g(m_);
    limits_ = limits;
}

ConnSlots::Limits ConnSlots::limits() const {
    std::lock_guard g(m_);
    return limits_;
}

ConnSlots::Admission ConnSlots::admit(const std::string& address, uint64_t nowMs) {
    std::lock_guard g(m_);
    Admission a;
    auto pa = perAddress_.find(address);
    const int mine = pa == perAddress_.end() ? 0 : pa->second;
    // Unusable limits are pulled into range: a total of 4 with a reserve of 9 works as a reserve
    // of 3, so at least one slot stays outside it.
    const int total = std::max(1, limits_.total);
    const int reserve = std::clamp(limits_.reserve, 0, total - 1);
    const int free = total - static_cast<int>(entries_.size());
    if (mine >= std::max(1, limits_.perAddress)) {
        a.refusal = Refusal::Address;
        return a;
    }
    if (free <= 0) {
        // Only a newcomer takes over a slot, and only from a connection that has not managed to
        // send its request in all the time since it came.
        const uint64_t victim = mine == 0 ? oldestWaiting() : 0;
        if (victim == 0) {
            a.refusal = Refusal::Full;
            return a;
        }
        // The victim belongs to another address, since this one holds nothing, so the count read
        // above stays correct.
        drop(entries_.find(victim));
        a.evicted = victim;
    } else if (free <= reserve && mine > 0) {
        // With 256 slots and a reserve of 64, from 192 held connections on an address that already
        // has one is refused, while a newcomer still gets in.
        a.refusal = Refusal::Reserve;
        return a;
    }
    Entry e;
    e.address = address;
    e.deadline = limits_.requestMs > 0 ? nowMs + static_cast<uint64_t>(limits_.requestMs) : 0;
    a.id = nextId_++;
    entries_.emplace(a.id, std::move(e));
    ++perAddress_[address];
    return a;
}

void ConnSlots::requestDone(uint64_t id) {
    std::lock_guard g(m_);
    auto it = entries_.find(id);
    // An evicted id is no longer in the table, so a late call for it changes nothing.
    if (it == entries_.end()) return;
    it->second.waiting = false;
    it->second.deadline = 0;
}

void ConnSlots::release(uint64_t id) {
    std::lock_guard g(m_);
    auto it = entries_.find(id);
    if (it != entries_.end()) drop(it);
}

// The caller holds the lock and passes a valid iterator. A count that reaches zero is erased, so
// the map holds just the addresses with connections.
void ConnSlots::drop(std::map<uint64_t, Entry>::iterator it) {
    auto pa = perAddress_.find(it->second.address);
    if (pa != perAddress_.end() && --pa->second <= 0) perAddress_.erase(pa);
    entries_.erase(it);
}

uint64_t ConnSlots::oldestWaiting() const {
    if (limits_.requestMs <= 0) return 0;
    // Ids grow with each admission and the map is sorted by them, so the first waiting entry is
    // the oldest.
    for (const auto& [id, e] : entries_)
        if (e.waiting) return id;
    return 0;
}

std::vector<uint64_t> ConnSlots::expired(uint64_t nowMs) const {
    std::lock_guard g(m_);
    std::vector<uint64_t> out;
    for (const auto& [id, e] : entries_)
        if (e.waiting && e.deadline != 0 && e.deadline <= nowMs) out.push_back(id);
    return out;
}

uint64_t ConnSlots::nextDeadline() const {
    std::lock_guard g(m_);
    uint64_t next = 0;
    for (const auto& [id, e] : entries_)
        if (e.waiting && e.deadline != 0 && (next == 0 || e.deadline < next)) next = e.deadline;
    return next;
}

int ConnSlots::held() const {
    std::lock_guard g(m_);
    return static_cast<int>(entries_.size());
}

int ConnSlots::heldBy(const std::string& address) const {
    std::lock_guard g(m_);
    auto pa = perAddress_.find(address);
    return pa == perAddress_.end() ? 0 : pa->second;
}

}  // namespace plat
