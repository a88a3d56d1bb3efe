#pragma once
// Included once by the main() of a test program. Qt, not built with the thread sanitizer, hands
// a functor to another thread's event loop under its own futex-based lock, which the sanitizer
// cannot see. Only the two frames of that hand-over are suppressed: where the functor is built
// for the other thread (the invokeMethod templates of qobjectdefs.h) and where Qt frees it after
// a blocking call (QMetaObject::invokeMethodImpl). A race inside a functor or a slot is still
// reported; where our own data crosses with the functor, platform/ThreadHandOver.h marks the
// order. The C library keeps its time-zone state under a lock of its own, equally invisible:
// its tzset_internal is the third frame. Qt also paints and converts large images on threads
// of its own pool, handing the pieces over under the same invisible locks; the allocations and
// copies it makes there are calls from its own uninstrumented code and are ignored as such
// (called_from_lib), as are those of GLib, whose event loop Qt's threads run; every access our code makes is still checked.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "race:QMetaObject::invokeMethodImpl\n"
           "race:qobjectdefs.h\n"
           "race:tzset_internal\n"
           "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libglib-2.0.so.0\n";
}
#endif
