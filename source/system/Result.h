#pragma once

#include <string>
#include <system_error>
#include <utility>
#include <variant>

// How everything below the programs says "failed, and why": a value, or a Failure.
namespace scorvane::system {

// Why something failed: the text a person reads, and the system's code for callers that act on
// the kind of failure (a file too large, one already there, a folder where a file should be).
struct Failure {
    std::error_code code;
    std::string text;
};

// A failure with the system's own wording for code.
inline Failure failureOf(std::error_code code) {
    return Failure{code, code.message()};
}
inline Failure failureOf(std::errc code) {
    return failureOf(std::make_error_code(code));
}

template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Failure failure) : state_(std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Failure& failure() const { return std::get<1>(state_); }
    const std::string& error() const { return failure().text; }
    bool failedWith(std::errc code) const { return !ok() && failure().code == code; }

private:
    std::variant<T, Failure> state_;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }

    const Failure& failure() const { return failure_; }
    const std::string& error() const { return failure_.text; }
    bool failedWith(std::errc code) const { return !ok_ && failure_.code == code; }

private:
    Failure failure_;
    bool ok_ = true;
};

} // namespace scorvane::system
