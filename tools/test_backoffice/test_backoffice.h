#pragma once

#include <QHostAddress>
#include <QObject>
#include <memory>

class QHttpServer;

// A back-office fake on 127.0.0.1 that speaks the server's envelope. Tests start one per test on
// a free port; the local run starts the program on a fixed one.
class TestBackoffice : public QObject {
    Q_OBJECT
public:
    explicit TestBackoffice(QObject* parent = nullptr);
    ~TestBackoffice() override;

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port, or 0 on failure.
    quint16 listen(quint16 port = 0);
    QString baseUrl() const;

private:
    std::unique_ptr<QHttpServer> _server;
    quint16 _port = 0;
};
