#pragma once

#include <QString>

namespace halcyra::server {

// Limits of the HTTP front. Every one is a command-line setting, so that tests
// can make the time-outs short instead of waiting.
struct FrontSettings {
    qint64 headerTimeoutMs = 10000;      // from a request's first byte to the end of its head
    qint64 idleTimeoutMs = 60000;        // no byte in either direction while a request is due or a reply drains
    int maxConnections = 10000;
    int maxConnectionsPerAddress = 256;  // behind a load balancer: raise it or its address is one client
    qint64 maxHeadBytes = 64 * 1024;
    qint64 acceptRetryMs = 100;          // after an accept error (no file descriptors), try again this late
    QString uploadDir;                   // request bodies of upload routes; empty: the system temp folder
};

} // namespace halcyra::server
