/*
 * Counts the references to an object and deletes it once when the last one goes; shared pointers
 * made here release through the same count.
 */
#include "common/ui_MyInterfacedObject.h"

void TMyInterfacedObject::AfterAddRef(int32_t) {}
void TMyInterfacedObject::AfterRelease(int32_t) {}

// Drops the constructor's count directly, because _Release would delete the object at 0.
void TMyInterfacedObject::AfterConstruction() { FRefCount.fetch_sub(1); }

int32_t TMyInterfacedObject::_AddRef() {
    const int32_t n = FRefCount.fetch_add(1) + 1;
    AfterAddRef(n);
    return n;
}

int32_t TMyInterfacedObject::_Release() {
    const int32_t n = FRefCount.fetch_sub(1) - 1;
    if (n == 0 && !FDestroying.exchange(true)) {
        AfterRelease(0);
        delete this;
        return 0;
    }
    AfterRelease(n);
    return n;
}

std::shared_ptr<TMyInterfacedObject> TMyInterfacedObject::SharedRef() {
    if (auto living = weak_from_this().lock()) return living;
    _AddRef();
    return std::shared_ptr<TMyInterfacedObject>(this, [](TMyInterfacedObject* o) { o->_Release(); });
}
