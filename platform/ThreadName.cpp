/*
 * Names the calling thread, cut first because pthread_setname_np refuses more than 15 bytes plus
 * the terminator.
 */
#include "ThreadName.h"

#include <pthread.h>

#include <string>

namespace plat {
void SetCurrentThreadName(std::string_view name) {
    std::string n(name.substr(0, 15));
    pthread_setname_np(pthread_self(), n.c_str());
}
}  // namespace plat
