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
        slowRead,   // read a little at a time, with pauses, until the sender closes
    };

    FakeThermalPrinter();
    explicit FakeThermalPrinter(const QHostAddress& address);
    // A printer whose connections have a receive buffer of about `receiveBufferBytes` (set on the
    // listener, so the connection starts with it): a printer that stops reading takes only that
    // much of a job.
    FakeThermalPrinter(const QHostAddress& address, int receiveBufferBytes);
    ~FakeThermalPrinter() override;

    quint16 port() const { return _port; }
    void setMode(Mode mode) { _mode = mode; }
    // The connection with this 1-based number is hung up at once; the others are served as usual.
    void failConnection(int number) { _failConnection = number; }
    // Each connection is read up to `bytes` and then hung up by the printer itself (as print servers
    // that end every job do); its job is what was read. The rest stays unread.
    void hangUpAfter(qsizetype bytes) { _hangUpAfter = bytes; }
    // Stops listening: later connections are refused by the system.
    void refuse() { _server.close(); }
    // Listens again on the same port (a printer switched back on); false when the port is taken.
    bool reopen();
    // The stalled connections start reading (paper put in, cover closed) and are served as in the
    // accept mode from now on, later connections too: what each one still delivers becomes a job
    // when it ends (a sender that reset its connection delivers only what the printer had taken).
    void resume();

    int connectionCount() const { return _connections; }
    // What each ended connection delivered, in the order they ended.
    const QList<QByteArray>& jobs() const { return _jobs; }

    // Runs the event loop until `count` jobs arrived or `timeoutMs` passed.
    bool waitForJobs(int count, int timeoutMs = 5000);

private:
    void onNewConnection();
    bool listenOn(quint16 port);
    // Reads the connection until the sender closes it, `slow`ly or at once.
    void serve(QTcpSocket* socket, bool slow);

    QTcpServer _server;
    QHostAddress _address;
    quint16 _port = 0;
    int _receiveBuffer = 0;
    Mode _mode = Mode::accept;
    int _failConnection = 0;
    qsizetype _hangUpAfter = -1;
    int _connections = 0;
    QList<QByteArray> _jobs;
    QList<QTcpSocket*> _stalled;
};

} // namespace tpos::test
