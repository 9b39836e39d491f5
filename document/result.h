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

// The value of a fallible call that gives nothing else.
struct Done {};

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
    // The value; throws std::bad_optional_access when there is none.
    T& value() & { return value_.value(); }
    const T& value() const& { return value_.value(); }
    T&& value() && { return std::move(value_.value()); }

    // The cause of the failure; empty when there is a value.
    const std::string& reason() const noexcept { return reason_; }
    // The failure, to pass on from a call that gives another type.
    Failure failure() const { return Failure{reason_}; }

private:
    std::optional<T> value_;
    std::string reason_;
};

template <class T> struct IsResult : std::false_type {
};
template <class T> struct IsResult<Result<T>> : std::true_type {
};

// Equal when the call gave a value equal to value.
template <class T, class U, std::enable_if_t<!IsResult<U>::value, int> = 0>
bool operator==(const Result<T>& result, const U& value)
{
    return result && *result == value;
}
template <class T, class U, std::enable_if_t<!IsResult<U>::value, int> = 0>
bool operator==(const U& value, const Result<T>& result)
{
    return result == value;
}
// Equal when both gave equal values, or both failed for the same reason.
template <class T, class U> bool operator==(const Result<T>& a, const Result<U>& b)
{
    return a && b ? *a == *b : !a && !b && a.reason() == b.reason();
}
template <class T, class U> bool operator!=(const Result<T>& a, const Result<U>& b)
{
    return !(a == b);
}
template <class T, class U, std::enable_if_t<!IsResult<U>::value, int> = 0>
bool operator!=(const Result<T>& result, const U& value)
{
    return !(result == value);
}
template <class T, class U, std::enable_if_t<!IsResult<U>::value, int> = 0>
bool operator!=(const U& value, const Result<T>& result)
{
    return !(result == value);
}
