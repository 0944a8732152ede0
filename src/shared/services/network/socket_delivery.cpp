#include "shared/services/network/socket_delivery.h"

#if defined(Q_OS_WIN)
#include <winsock2.h>
#else
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <fcntl.h>
#include <linux/sockios.h>
#endif

namespace tpos::SocketDelivery {

std::optional<qint64> unacknowledgedBytes(qintptr descriptor) {
#if defined(Q_OS_LINUX)
    if (descriptor < 0) return std::nullopt;
    int queued = 0;
    if (::ioctl(static_cast<int>(descriptor), SIOCOUTQ, &queued) != 0 || queued < 0) return std::nullopt;
    return queued;
#else
    Q_UNUSED(descriptor);
    return std::nullopt;
#endif
}

void resetOnClose(qintptr descriptor) {
    if (descriptor < 0) return;
    linger option{};
    option.l_onoff = 1;
    option.l_linger = 0;
#if defined(Q_OS_WIN)
    ::setsockopt(static_cast<SOCKET>(descriptor), SOL_SOCKET, SO_LINGER,
                 reinterpret_cast<const char*>(&option), sizeof option);
#else
    ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &option, sizeof option);
#endif
}

void Hold::hold(qintptr descriptor) {
    close();
#if defined(Q_OS_LINUX)
    if (descriptor >= 0) _descriptor = ::fcntl(static_cast<int>(descriptor), F_DUPFD_CLOEXEC, 0);
#else
    Q_UNUSED(descriptor);
#endif
}

bool Hold::failed() const {
#if defined(Q_OS_LINUX)
    if (_descriptor < 0) return false;
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(static_cast<int>(_descriptor), SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
           error != 0;
#else
    return false;
#endif
}

void Hold::close() {
#if defined(Q_OS_LINUX)
    if (_descriptor >= 0) ::close(static_cast<int>(_descriptor));
#endif
    _descriptor = -1;
}

} // namespace tpos::SocketDelivery
