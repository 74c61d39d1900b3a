#pragma once

#include <QString>

#include <optional>

namespace halcyra {

// The state of a value that is being loaded: loading, a value, or an error with its text.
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
    static AsyncValue error(QString text)
    {
        AsyncValue v;
        v.m_kind = Kind::Error;
        v.m_error = std::move(text);
        return v;
    }

    Kind kind() const { return m_kind; }
    bool isLoading() const { return m_kind == Kind::Loading; }
    bool hasValue() const { return m_kind == Kind::Data; }
    bool hasError() const { return m_kind == Kind::Error; }
    const T &value() const { return *m_value; }
    const T *valueOrNull() const { return m_value ? &*m_value : nullptr; }
    const QString &errorText() const { return m_error; }

    bool operator==(const AsyncValue &other) const = default;

private:
    Kind m_kind = Kind::Loading;
    std::optional<T> m_value;
    QString m_error;
};

} // namespace halcyra
