#pragma once
// Base class of the device driver objects and communication channels: an object shared by
// reference count. Callers hold std::shared_ptr; every shared_ptr group made by this class holds
// one count, and explicit _AddRef/_Release references count alongside them. The object goes when
// the count falls to 0, once.
//
//   auto drv = TMyInterfacedObject::Create<TPivexDrv>(args...);
//   std::shared_ptr<ITarvoPlus> intf;
//   if (drv->QueryInterface(intf)) ...
//
// While the constructor runs the count is 1, so references taken and dropped there (also a
// shared_ptr from QueryInterface) cannot destroy the half-built object. Objects must be made with
// Create: one made by std::make_shared or on the stack never reaches 0 on its own and must not be
// released explicitly beyond its own references.
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

class TMyInterfacedObject : public std::enable_shared_from_this<TMyInterfacedObject> {
public:
    TMyInterfacedObject() = default;
    virtual ~TMyInterfacedObject() = default;
    TMyInterfacedObject(const TMyInterfacedObject&) = delete;
    TMyInterfacedObject& operator=(const TMyInterfacedObject&) = delete;

    template <class T, class... Args>
    static std::shared_ptr<T> Create(Args&&... args) {
        T* obj = new T(std::forward<Args>(args)...);
        obj->AfterConstruction();
        obj->_AddRef();  // the count of the group below, taken before it can release
        return std::shared_ptr<T>(obj, [](T* o) { o->_Release(); });
    }

    // Success when the object implements interface I; out then shares the object's count.
    template <class I>
    bool QueryInterface(std::shared_ptr<I>& out) {
        out = std::dynamic_pointer_cast<I>(SharedRef());
        return out != nullptr;
    }

    // Both return the new count.
    int32_t _AddRef();
    int32_t _Release();

    int32_t RefCount() const { return FRefCount.load(); }

protected:
    virtual void AfterAddRef(int32_t newCount);
    virtual void AfterRelease(int32_t newCount);

private:
    void AfterConstruction();
    // A shared_ptr of this object: the living group when there is one, else a new group that
    // holds one count. Not to be raced with another new group of the same object.
    std::shared_ptr<TMyInterfacedObject> SharedRef();

    std::atomic<bool> FDestroying{false};
    std::atomic<int32_t> FRefCount{1};
};
