#pragma once

#include <QProcess>
#include <QString>

// An X server of the test's own (Xvfb) on a display number it picks itself, reachable only
// through its Unix socket.
class PrivateXServer {
public:
    PrivateXServer() = default;
    ~PrivateXServer() { stop(); }
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    static bool available();
    // Empty on success, otherwise why it did not start.
    QString start();
    void stop();
    // ":N"
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};
