/*
 * Each job runs on its own thread and is listed under m_. The thread marks its end under that
 * mutex and wakes EndAll; Start and EndAll join the ended threads, and EndAll marks the rest as
 * abandoned and detaches them.
 */
#include "collector/engine/uCoreJobThr.h"

#include <system_error>

std::atomic<int> CoreJobThrStartFailures{0};

bool TCoreJobThreads::Job::Guarded(const std::function<void()>& part) {
    std::lock_guard g(m_);
    if (abandoned_) return false;
    part();
    return true;
}

bool TCoreJobThreads::Start(std::function<void(Job&)> body) {
    std::lock_guard l(m_);
    reapLocked();
    for (int n = CoreJobThrStartFailures.load(); n > 0;)
        if (CoreJobThrStartFailures.compare_exchange_weak(n, n - 1)) return false;
    Entry e;
    e.job = std::make_shared<Job>();
    e.done = std::make_shared<std::atomic<bool>>(false);
    try {
        // The thread reports its end here even after EndAll gave up on it: the owners of these
        // sets keep them for the whole run of the program.
        e.thread = std::thread([this, job = e.job, done = e.done, body = std::move(body)] {
            try {
                body(*job);
            } catch (...) {
            }
            // Without m_ here the mark could fall between EndAll's check and its sleep, and the
            // wake-up would be lost.
            std::lock_guard g(m_);
            done->store(true);
            ended_.notify_all();
        });
    } catch (const std::system_error&) {
        return false;
    }
    threads_.push_back(std::move(e));
    return true;
}

void TCoreJobThreads::reapLocked() {
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (!it->done->load()) {
            ++it;
            continue;
        }
        // The mark was set under m_, held here, so the thread needs the lock no more and join
        // waits only for its exit.
        it->thread.join();
        it = threads_.erase(it);
    }
}

bool TCoreJobThreads::EndAll(std::chrono::milliseconds wait) {
    std::unique_lock l(m_);
    ended_.wait_for(l, wait, [this] {
        for (const Entry& e : threads_)
            if (!e.done->load()) return false;
        return true;
    });
    reapLocked();
    const bool all = threads_.empty();
    std::list<Entry> rest;
    rest.swap(threads_);
    // A guarded part may be waiting for m_, for instance in Running; keeping it while taking the
    // job's lock would deadlock.
    l.unlock();
    for (Entry& e : rest) {
        {
            std::lock_guard g(e.job->m_);
            e.job->abandoned_ = true;
        }
        e.thread.detach();
    }
    return all;
}

int TCoreJobThreads::Running() const {
    std::lock_guard l(m_);
    int n = 0;
    for (const Entry& e : threads_)
        if (!e.done->load()) ++n;
    return n;
}
