// RAII for GLib objects: adopting a reference and taking a new one are visibly different at each call.
#pragma once

#include <glib-object.h>

#include <memory>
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

// Text that GLib hands over, freed with g_free.
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GVariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
// A variant reference owned by the caller (a call's result, an out argument of g_variant_get).
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// A GError filled by a call: pass out(), read through ->.
class GErrorPtr {
public:
    GErrorPtr() = default;
    GErrorPtr(const GErrorPtr&) = delete;
    GErrorPtr& operator=(const GErrorPtr&) = delete;
    ~GErrorPtr() {
        if (error_) g_error_free(error_);
    }
    GError** out() {
        g_clear_error(&error_);
        return &error_;
    }
    GError* get() const { return error_; }
    GError* operator->() const { return error_; }
    explicit operator bool() const { return error_ != nullptr; }

private:
    GError* error_ = nullptr;
};

}  // namespace corvanta::shell::gtk
