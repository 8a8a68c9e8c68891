// RAII for GLib objects: adopting a reference and taking a new one are visibly different at each call.
#pragma once

#include <glib-object.h>

#include <utility>

namespace corvanta::shell::gtk {

template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    static GObjectPtr adopt(T* raw) { return GObjectPtr(raw); }
    static GObjectPtr ref(T* raw) { return GObjectPtr(raw ? static_cast<T*>(g_object_ref(raw)) : nullptr); }
    GObjectPtr(const GObjectPtr& other) : ptr_(other.ptr_ ? static_cast<T*>(g_object_ref(other.ptr_)) : nullptr) {}
    GObjectPtr(GObjectPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(ptr_, other.ptr_);
        return *this;
    }
    ~GObjectPtr() {
        if (ptr_) g_object_unref(ptr_);
    }
    T* get() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

private:
    explicit GObjectPtr(T* raw) : ptr_(raw) {}
    T* ptr_ = nullptr;
};

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};

}  // namespace corvanta::shell::gtk
