/*
 * Keeps one replaceable sound callback in an atomic and calls it on request.
 */
#include "Beep.h"

#include <atomic>

namespace plat {
namespace {
std::atomic<BeepSound> installed{nullptr};
}

void Beep() {
    if (BeepSound s = installed.load()) s();
}

void SetBeepSound(BeepSound sound) { installed.store(sound); }

}  // namespace plat
