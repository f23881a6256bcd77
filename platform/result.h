#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tolvane::platform {

// Why an operation of the platform failed: the system's code (errno on POSIX,
// the Win32 error code on Windows) and a short German reason for the user.
struct Failure {
    int code = 0;
    std::string reason;  // UTF-8

    friend bool operator==(const Failure&, const Failure&) = default;
};

// A value or the Failure that prevented it.
template <typename T>
class Result {
public:
    Result(T value) : m_data(std::move(value)) {}            // NOLINT(google-explicit-constructor)
    Result(Failure failure) : m_data(std::move(failure)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Preconditions: ok() for value(), !ok() for failure().
    const T& value() const& { return std::get<0>(m_data); }
    T&& value() && { return std::get<0>(std::move(m_data)); }
    const Failure& failure() const { return std::get<1>(m_data); }

private:
    std::variant<T, Failure> m_data;
};

// Success or the Failure of an operation without a value.
template <>
class Result<void> {
public:
    Result() = default;
    Result(Failure failure)
        : m_failed(true), m_failure(std::move(failure)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Failure& failure() const { return m_failure; }  // precondition: !ok()

private:
    bool m_failed = false;
    Failure m_failure;
};

using Status = Result<void>;

}  // namespace tolvane::platform
