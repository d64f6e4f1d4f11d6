#pragma once
#include <QString>
#include <optional>
#include <utility>

namespace kvl {

// The reason of a failure on its way into a Result of any type.
struct Failure {
    QString reason;
};

// The outcome of a read, write or other step: a value, or failed with the reason (for the
// message that reports it). Shaped like std::expected<T, QString>; value() of a failure
// throws as std::expected's does.
template <class T>
class [[nodiscard]] Result {
public:
    using value_type = T;

    // No default: a value or a reason is always given (an empty return would read as success).
    Result(const T& value) : value_(value) { }
    Result(T&& value) : value_(std::move(value)) { }
    Result(Failure failure) : error_(std::move(failure.reason)) { }
    static Result failure(const QString& reason) { return Result(Failure{reason}); }

    bool ok() const { return value_.has_value(); }
    bool has_value() const { return value_.has_value(); }
    explicit operator bool() const { return value_.has_value(); }
    // Why it failed ("" when it did not).
    const QString& error() const { return error_; }

    T& value() & { return value_.value(); }
    const T& value() const& { return value_.value(); }
    T&& value() && { return std::move(value_.value()); }
    template <class U>
    T value_or(U&& fallback) const& { return value_.value_or(std::forward<U>(fallback)); }
    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    // Equal to a value: a success holding an equal value.
    template <class U>
    friend bool operator==(const Result& result, const U& value)
    {
        return result.has_value() && *result == value;
    }

private:
    std::optional<T> value_;
    QString error_;
};

// A step that gives nothing but its success.
template <>
class [[nodiscard]] Result<void> {
public:
    using value_type = void;

    Result() = default;
    Result(Failure failure) : ok_(false), error_(std::move(failure.reason)) { }
    static Result failure(const QString& reason) { return Result(Failure{reason}); }

    bool ok() const { return ok_; }
    bool has_value() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const QString& error() const { return error_; }

private:
    bool ok_ = true;
    QString error_;
};

// The failure of a file step: "<file>: " (absolute, native separators), what went wrong in
// German and the system's text in parentheses when there is one.
Failure file_failure(const QString& path, const QString& what, const QString& system_text = {});

// `message` followed by the reason of a failure on a line of its own (`message` alone when
// there is no reason).
QString with_reason(const QString& message, const QString& reason);
template <class T>
QString with_reason(const QString& message, const Result<T>& result)
{
    return with_reason(message, result.ok() ? QString() : result.error());
}

} // namespace kvl
