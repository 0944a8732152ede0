#include "test_backoffice.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonObject>

TestBackoffice::TestBackoffice(QObject* parent) : QObject(parent), _server(std::make_unique<QHttpServer>()) {
    _server->route(QStringLiteral("/api/health"), []() -> QHttpServerResponse {
        return QHttpServerResponse(QJsonObject{{QStringLiteral("success"), true}});
    });
}

TestBackoffice::~TestBackoffice() = default;

quint16 TestBackoffice::listen(quint16 port) {
    _port = static_cast<quint16>(_server->listen(QHostAddress::LocalHost, port));
    return _port;
}

QString TestBackoffice::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }
