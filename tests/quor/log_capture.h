/*
 * Collects the messages of one logging category while an instance lives. The constructor records
 * the category, clears the collected lines, enables that category's debug output and installs a
 * static handler; the destructor puts back the previous handler and clears the filter rules. The
 * category and the lines are static, so all instances share them and only one capture should be
 * alive at a time.
 */
#pragma once

#include <QLoggingCategory>
#include <QStringList>

namespace halcyra::test {

// Collects the messages of one logging category (all levels) while it lives.
class LogCapture {
public:
    explicit LogCapture(const char *category)
    {
        s_category = category;
        s_lines.clear();
        QLoggingCategory::setFilterRules(QString::fromLatin1(category) + QStringLiteral(".debug=true"));
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        // An empty rule string drops every custom filter rule, not only the one the constructor
        // set.
        QLoggingCategory::setFilterRules(QString());
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return s_lines; }
    bool has(const QString &line) const { return s_lines.contains(line); }
    qsizetype countStartingWith(const QString &prefix) const
    {
        qsizetype count = 0;
        for (const QString &line : s_lines)
            count += line.startsWith(prefix) ? 1 : 0;
        return count;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // Messages from other categories are not forwarded to the previous handler; they are
        // simply not shown while a capture lives.
        if (context.category && qstrcmp(context.category, s_category) == 0)
            s_lines.append(message);
    }

    QtMessageHandler m_previous = nullptr;
    static inline const char *s_category = nullptr;
    static inline QStringList s_lines;
};

} // namespace halcyra::test
