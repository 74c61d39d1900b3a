#pragma once

#include "errors.h"

#include <QString>

#include <exception>
#include <optional>

namespace halcyra {

// The state of a value that is being loaded: loading, a value, or an error. The error keeps
// the exception itself (so a screen can tell a TimeoutError from a SocketError) and its text.
template<typename T>
class AsyncValue {
public:
    enum class Kind { Loading, Data, Error };

    AsyncValue() = default; // loading
    static AsyncValue loading() { return {}; }
    static AsyncValue data(T value)
    {
        AsyncValue v;
        v.m_kind = Kind::Data;
        v.m_value = std::move(value);
        return v;
    }
    static AsyncValue error(std::exception_ptr exception)
    {
        AsyncValue v;
        v.m_kind = Kind::Error;
        v.m_errorText = halcyra::errorText(exception);
        v.m_exception = std::move(exception);
        return v;
    }

    Kind kind() const { return m_kind; }
    bool isLoading() const { return m_kind == Kind::Loading; }
    bool hasValue() const { return m_kind == Kind::Data; }
    bool hasError() const { return m_kind == Kind::Error; }
    const T &value() const { return *m_value; }
    const T *valueOrNull() const { return m_value ? &*m_value : nullptr; }
    const QString &errorText() const { return m_errorText; }
    const std::exception_ptr &exception() const { return m_exception; }

    // Whether the error is of class E (or derived from it).
    template<typename E>
    bool errorIs() const
    {
        if (!m_exception)
            return false;
        try {
            std::rethrow_exception(m_exception);
        } catch (const E &) {
            return true;
        } catch (...) {
            return false;
        }
    }

    bool operator==(const AsyncValue &other) const = default;

private:
    Kind m_kind = Kind::Loading;
    std::optional<T> m_value;
    QString m_errorText;
    std::exception_ptr m_exception;
};

} // namespace halcyra
