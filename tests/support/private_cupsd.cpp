#include "support/private_cupsd.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <cups/cups.h>
#include <unistd.h>

namespace tpos::test {

namespace {
bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(text.toUtf8()) >= 0;
}

quint16 freeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Answers CUPS-Get-Printers: the server runs and has read its queues.
bool serverAnswers() {
    const char* server = cupsServer();
    http_t* http = httpConnect2(server, ippPort(), nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr);
    if (!http) return false;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    const bool answered = count > 0 || cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
    cupsFreeDests(count, dests);
    httpClose(http);
    return answered;
}
} // namespace

QString PrivateCupsd::rootTemplate() {
    // Started as root, cupsd hands the job files to backends running as "lp", which must be able to
    // walk down to them: /tmp is open to everyone, a TMPDIR below a private home may not be.
    const QString base = ::geteuid() == 0 ? QStringLiteral("/tmp") : QDir::tempPath();
    return base + QStringLiteral("/tpos-cupsd-XXXXXX");
}

QString cupsdProgram() {
    const QString program = QStringLiteral("/usr/sbin/cupsd");
    return QFileInfo(program).isExecutable() ? program : QString();
}

PrivateCupsd::PrivateCupsd(const std::vector<Queue>& queues) {
    if (cupsdProgram().isEmpty()) {
        _startError = QStringLiteral("cupsd is not installed (scripts/install-deps.sh installs it)");
        return;
    }
    const QDir root(_root.path());
    // cupsd started as root runs the backends as the user "lp", which must reach the spool folder.
    QFile::setPermissions(root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
    for (const char* folder : {"etc", "etc/ppd", "spool", "spool/tmp", "cache", "state", "log"})
        root.mkpath(QString::fromLatin1(folder));
    _port = freeLoopbackPort();

    const QString files = QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                                         "CacheDir %1/cache\nStateDir %1/state\nErrorLog %1/log/error_log\n"
                                         "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                                         "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                         "DocumentRoot /usr/share/cups/doc-root\nSystemGroup root\n")
                              .arg(root.path());
    const QString daemon = QStringLiteral("Listen 127.0.0.1:%1\nServerName 127.0.0.1\nHostNameLookups Off\n"
                                          "Browsing Off\nBrowseLocalProtocols none\nWebInterface No\n"
                                          "DefaultAuthType None\nLogLevel info\nMaxJobs 0\n"
                                          "PreserveJobHistory Yes\n"
                                          "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                          "<Policy default>\nJobPrivateAccess all\nJobPrivateValues none\n"
                                          "<Limit All>\nOrder allow,deny\nAllow all\n</Limit>\n</Policy>\n")
                               .arg(_port);
    QString printers;
    for (const Queue& queue : queues) {
        printers +=
            QStringLiteral("<Printer %1>\nInfo %1\nDeviceURI %2\nState Idle\nAccepting %3\nShared No\n"
                           "JobSheets none none\nErrorPolicy abort-job\nOpPolicy default\n</Printer>\n")
                .arg(queue.name, queue.deviceUri,
                     queue.accepting ? QStringLiteral("Yes") : QStringLiteral("No"));
    }
    // Raw queues take "application/octet-stream" as it comes.
    const QString rawTypes = QStringLiteral("application/octet-stream\n");
    const QString rawConvs = QStringLiteral("application/octet-stream application/vnd.cups-raw 0 -\n");
    if (!writeFile(root.filePath("etc/cups-files.conf"), files) ||
        !writeFile(root.filePath("etc/cupsd.conf"), daemon) ||
        !writeFile(root.filePath("etc/printers.conf"), printers) ||
        !writeFile(root.filePath("etc/raw.types"), rawTypes) ||
        !writeFile(root.filePath("etc/raw.convs"), rawConvs)) {
        _startError = QStringLiteral("cannot write the configuration in ") + root.path();
        return;
    }

    _hadServerEnv = qEnvironmentVariableIsSet("CUPS_SERVER");
    _previousServerEnv = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", address().toUtf8());    // threads started from now on
    cupsSetServer(address().toUtf8().constData()); // this thread

    _daemon.setProcessChannelMode(QProcess::MergedChannels);
    _daemon.start(cupsdProgram(),
                  {QStringLiteral("-f"), QStringLiteral("-c"), root.filePath("etc/cupsd.conf"),
                   QStringLiteral("-s"), root.filePath("etc/cups-files.conf")});
    if (!_daemon.waitForStarted(30000)) {
        _startError = QStringLiteral("cupsd did not start: ") + _daemon.errorString();
        return;
    }
    // Up to a minute on a loaded machine; the usual start takes a fraction of a second.
    const bool up =
        QTest::qWaitFor([this] { return _daemon.state() != QProcess::Running || serverAnswers(); }, 60000);
    if (!up || _daemon.state() != QProcess::Running) {
        _startError = QStringLiteral("cupsd did not answer on %1: %2\n%3")
                          .arg(address(), QString::fromLocal8Bit(_daemon.readAll()), errorLogTail());
    }
}

PrivateCupsd::~PrivateCupsd() {
    if (_daemon.state() != QProcess::NotRunning) {
        _daemon.terminate();
        if (!_daemon.waitForFinished(30000)) {
            _daemon.kill();
            _daemon.waitForFinished(30000);
        }
    }
    cupsSetServer(nullptr);
    if (_hadServerEnv) {
        qputenv("CUPS_SERVER", _previousServerEnv);
    } else {
        qunsetenv("CUPS_SERVER");
    }
}

std::vector<PrivateCupsd::Job> PrivateCupsd::jobs() const {
    std::vector<Job> result;
    const char* server = cupsServer();
    http_t* http = httpConnect2(server, ippPort(), nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http) return result;
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i)
        result.push_back({jobs[i].id, QString::fromUtf8(jobs[i].dest), static_cast<int>(jobs[i].state)});
    cupsFreeJobs(count, jobs);
    httpClose(http);
    std::sort(result.begin(), result.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
    return result;
}

QString PrivateCupsd::errorLogTail() const {
    QFile log(QDir(_root.path()).filePath(QStringLiteral("log/error_log")));
    if (!log.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = log.readAll();
    return QString::fromUtf8(text.right(3000));
}

} // namespace tpos::test
