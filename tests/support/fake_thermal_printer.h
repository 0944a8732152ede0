#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace tpos::test {

// A network thermal printer on 127.0.0.1 (or another loopback address): it reads every connection until the
// sender closes it and keeps what arrived as one job per connection. It can also misbehave the ways real
// printers do.
class FakeThermalPrinter : public QObject {
public:
    enum class Mode {
        accept,     // read until the sender closes
        closeEarly, // hang up as soon as the connection arrives, without reading
        stall,      // accept and never read (the sender's buffers fill up)
    };

    FakeThermalPrinter();
    explicit FakeThermalPrinter(const QHostAddress& address);
    ~FakeThermalPrinter() override;

    quint16 port() const { return _port; }
    void setMode(Mode mode) { _mode = mode; }
    // The connection with this 1-based number is hung up at once; the others are served as usual.
    void failConnection(int number) { _failConnection = number; }
    // Stops listening: later connections are refused by the system.
    void refuse() { _server.close(); }
    // Listens again on the same port (a printer switched back on); false when the port is taken.
    bool reopen();

    int connectionCount() const { return _connections; }
    // Jobs of connections the sender closed normally, in arrival order.
    const QList<QByteArray>& jobs() const { return _jobs; }
    // Runs the event loop until `count` jobs arrived or `timeoutMs` passed.
    bool waitForJobs(int count, int timeoutMs = 5000);

private:
    void onNewConnection();

    QTcpServer _server;
    QHostAddress _address;
    quint16 _port = 0;
    Mode _mode = Mode::accept;
    int _failConnection = 0;
    int _connections = 0;
    QList<QByteArray> _jobs;
    QList<QTcpSocket*> _stalled;
};

} // namespace tpos::test
