#pragma once
// Marks for the thread sanitizer where Qt hands a functor to another thread's event loop. Qt
// does it under its own futex-based lock, which the sanitizer cannot see, so it would report
// the functor's captured data as shared without order. HandOverRelease goes right before the
// functor is posted, HandOverAcquire is the first thing the functor does (and the other way
// round for the answer of a blocking call). Without the sanitizer both are nothing.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace plat {

inline void HandOverRelease(const void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(token));
#else
    (void)token;
#endif
}

inline void HandOverAcquire(const void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(token));
#else
    (void)token;
#endif
}

}  // namespace plat
