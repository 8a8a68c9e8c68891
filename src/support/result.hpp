// A small expected-style result for module boundaries; errors are values, never exceptions that cross
// into GLib callbacks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace corvanta {

// The kinds of failure a caller may react to; every other failure is only reported. Callers decide by the
// kind, never by the message, whose text is for people (and fixed where pages read it).
enum class ErrorKind : uint8_t {
    Failed,
    UnknownVariant,  // a name that is none of the expected ones; `subject` holds it
};

struct Error {
    std::string message;
    ErrorKind kind = ErrorKind::Failed;
    std::string subject{};  // what the error is about, for kinds that name something
};

template <typename T, typename E = Error>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const E& error() const { return std::get<1>(state_); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, E> state_;
};

// Result<void>: success carries nothing.
struct Ok {};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

}  // namespace corvanta
