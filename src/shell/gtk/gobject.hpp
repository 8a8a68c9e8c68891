// RAII for GLib: objects, errors, g_free'd memory, byte buffers, and data handed to callbacks. Adopting a
// reference and taking a new one are visibly different at each call; nothing is freed by hand.
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>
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
    // Hands the reference on, to a call that takes ownership of it.
    T* release() { return std::exchange(ptr_, nullptr); }
    explicit operator bool() const { return ptr_ != nullptr; }

private:
    explicit GObjectPtr(T* raw) : ptr_(raw) {}
    T* ptr_ = nullptr;
};

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};

// A string the callee allocated for us.
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GStrvDeleter {
    void operator()(char** p) const { g_strfreev(p); }
};
using GStrvPtr = std::unique_ptr<char*, GStrvDeleter>;

struct GBytesDeleter {
    void operator()(GBytes* p) const { g_bytes_unref(p); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;

struct GVariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
// A variant reference owned by the caller (a call's result, an out argument of g_variant_get).
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// A GError filled by a call: `GErrorPtr error; call(..., error.out());`, then read through ->.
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
    // The error's message, or fallback when the call set none.
    std::string message_or(const char* fallback) const { return error_ ? error_->message : fallback; }

private:
    GError* error_ = nullptr;
};

// Callback data owned by the connection: freed when the handler is disconnected or its instance finalized.
template <typename T>
gulong connect_owned(gpointer instance, const char* signal, GCallback handler, std::unique_ptr<T> data,
                     GConnectFlags flags = GConnectFlags(0)) {
    return g_signal_connect_data(instance, signal, handler, data.release(),
                                 [](gpointer p, GClosure*) { delete static_cast<T*>(p); }, flags);
}

// Data for a one-shot GLib callback (an async finish, an idle): the callback takes it back with
// take_owned, so it is freed however the callback returns.
template <typename T>
gpointer give_owned(std::unique_ptr<T> data) {
    return data.release();
}
template <typename T>
std::unique_ptr<T> take_owned(gpointer data) {
    return std::unique_ptr<T>(static_cast<T*>(data));
}

}  // namespace corvanta::shell::gtk
