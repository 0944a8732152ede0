#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <vector>

namespace tpos::test {

// A CUPS server of the test's own on 127.0.0.1: a temporary server root with its own state, cache,
// spool and log folders, listening on a free loopback port only, with raw queues (no driver) whose
// devices the test names (socket://127.0.0.1:<port> for a fake thermal printer). libcups of the
// calling thread, and of threads started while it runs, talks to this server; the system's CUPS
// configuration is neither read for the address nor touched.
class PrivateCupsd {
public:
    struct Queue {
        QString name;
        QString deviceUri;
        bool accepting = true;
    };
    struct Job {
        int id = 0;
        QString queue;
        int state = 0; // ipp_jstate_t
    };

    explicit PrivateCupsd(const std::vector<Queue>& queues);
    ~PrivateCupsd();

    // Empty when the server runs and answers; otherwise why not (with the end of its log).
    const QString& startError() const { return _startError; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(_port); }
    // Every job the server knows of (finished ones too), oldest first.
    std::vector<Job> jobs() const;
    QString errorLogTail() const;

private:
    static QString rootTemplate();
    QTemporaryDir _root{rootTemplate()};
    QProcess _daemon;
    quint16 _port = 0;
    QString _startError;
    QByteArray _previousServerEnv;
    bool _hadServerEnv = false;
};

// The cupsd program from Debian's cups-daemon package, or empty when it is not installed.
QString cupsdProgram();

} // namespace tpos::test
