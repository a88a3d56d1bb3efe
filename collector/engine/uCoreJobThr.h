#pragma once
// Threads that run one job each and end on their own: the action threads and the e-mail send
// thread. A finished thread is joined when the next one starts; EndAll, at the engine's release,
// waits for the others.
//
// A job reaches the engine's tables only inside Guarded. A job that EndAll gave up on (one still
// blocked in an SMS dialogue or an SMTP transfer when the program ends) skips its guarded parts
// from then on, so it never writes into tables that were released after it; EndAll gives up on a
// job only between two guarded parts, never during one.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class TCoreJobThreads {
public:
    class Job {
    public:
        // Runs `part` unless the job was given up; true when it ran.
        bool Guarded(const std::function<void()>& part);

    private:
        friend class TCoreJobThreads;
        std::mutex m_;
        bool abandoned_ = false;
    };

    // Starts a thread that runs body(job). False when the system refused a thread.
    bool Start(std::function<void(Job&)> body);
    // Waits until every thread has ended or `wait` has passed; the threads still running then
    // are given up and left to end alone. True when all had ended.
    bool EndAll(std::chrono::milliseconds wait);
    // The threads started and not yet ended.
    int Running() const;

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<Job> job;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Joins the ended threads. Lock m_ held.
    void reapLocked();

    mutable std::mutex m_;
    std::condition_variable ended_;
    std::list<Entry> threads_;
};

// Tests: the next n starts fail as if the system had refused a thread.
extern std::atomic<int> CoreJobThrStartFailures;
