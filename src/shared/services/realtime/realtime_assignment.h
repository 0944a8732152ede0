#pragma once

#include "core/utils/json.h"

#include <QString>
#include <QUrl>

namespace tpos {

// Where the register's realtime order channel lives, as the back-office assigns it.
struct RealtimeAssignment {
    bool enabled = false;
    bool secure = true; // wss
    QString host;
    int port = 443;
    QString key;
    QString channel;

    // Only the boolean true enables. The socket is plain only for the schemes "http" and "ws" (in
    // any letter case); every other scheme, "https" and "wss" included, gets a secure socket, since
    // the channel carries customers' names, phones and addresses.
    static RealtimeAssignment fromJson(const Json& data);

    bool isComplete() const { return enabled && !host.isEmpty() && !key.isEmpty() && !channel.isEmpty(); }
    // scheme://host:port/app/<key>?protocol=7&client=tarvelo-pos&version=1.0&flash=false
    QUrl connectionUrl() const;
};

} // namespace tpos
