#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

// Why a call gave nothing: the cause in a few words, without the caller's own ("point (1e7, 0) is outside the
// range CDX can hold"); may be empty when there is nothing to add to the caller's message.
struct Failure {
    std::string reason;
};

// What a fallible call of the engine gives: a value, or the failure that took its place.
template <class T> class Result {
public:
    template <class U = T,
              std::enable_if_t<std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, Result> &&
                                   !std::is_same_v<std::decay_t<U>, Failure>,
                               int> = 0>
    Result(U&& value) : value_(std::in_place, std::forward<U>(value))
    {
    }
    Result(Failure failure) : reason_(std::move(failure.reason)) {}

    bool has_value() const noexcept { return value_.has_value(); }
    explicit operator bool() const noexcept { return value_.has_value(); }

    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    template <class U> T value_or(U&& fallback) const& { return value_.value_or(std::forward<U>(fallback)); }

    // The cause of the failure; empty when there is a value.
    const std::string& reason() const noexcept { return reason_; }
    // The failure, to pass on from a call that gives another type.
    Failure failure() const { return Failure{reason_}; }

private:
    std::optional<T> value_;
    std::string reason_;
};

// Equal when the call gave a value equal to value.
template <class T, class U> bool operator==(const Result<T>& result, const U& value)
{
    return result && *result == value;
}
template <class T, class U> bool operator!=(const Result<T>& result, const U& value)
{
    return !(result == value);
}
