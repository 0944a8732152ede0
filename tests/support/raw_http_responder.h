#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <functional>

// A minimal HTTP/1.1 peer on 127.0.0.1 for tests that need control over the raw answer (no
// Content-Length, redirects, oversized bodies). Each connection gets one answer and is closed.
class RawHttpResponder : public QObject {
    Q_OBJECT
public:
    // Given the request path, the whole raw answer: status line, headers, blank line, body.
    using Handler = std::function<QByteArray(const QString& path)>;

    explicit RawHttpResponder(Handler handler, QObject* parent = nullptr);
    quint16 port() const { return _server.serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    void setAnswerDelayMs(int ms) { _delayMs = ms; }

    QStringList paths() const { return _paths; }
    int maxConcurrent() const { return _maxConcurrent; }
    QHash<QString, QByteArray> lastHeaders() const { return _lastHeaders; }

    static QByteArray answer(int status, const QByteArray& body, const QByteArray& contentType,
                             bool withLength = true, const QByteArray& extraHeaders = {});

private:
    void onConnection();

    QTcpServer _server;
    Handler _handler;
    QStringList _paths;
    QHash<QString, QByteArray> _lastHeaders;
    int _delayMs = 0;
    int _open = 0;
    int _maxConcurrent = 0;
};
