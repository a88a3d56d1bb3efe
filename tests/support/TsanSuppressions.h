#pragma once
// Included once by the main() of a test program. Qt, not built with the thread sanitizer, hands
// a functor to another thread's event loop under its own futex-based lock, which the sanitizer
// cannot see. Only the two frames of that hand-over are suppressed: where the functor is built
// for the other thread (the invokeMethod templates of qobjectdefs.h) and where Qt frees it after
// a blocking call (QMetaObject::invokeMethodImpl). A race inside a functor or a slot is still
// reported; where our own data crosses with the functor, platform/ThreadHandOver.h marks the
// order. The C library keeps its time-zone state under a lock of its own, equally invisible:
// its tzset_internal is the third frame.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "race:QMetaObject::invokeMethodImpl\n"
           "race:qobjectdefs.h\n"
           "race:tzset_internal\n";
}
#endif
