#pragma once

// Tests and local runs talk to 127.0.0.0/8 only. This library, linked into the test programs (and
// preloaded into the host program by its start-up test), takes the place of the C library's
// connect, sendto, sendmsg and getaddrinfo: a connection or datagram to any other address and a
// name lookup of any other host are refused (ENETUNREACH, EAI_NONAME) before anything leaves the
// machine, said on stderr and passed to the reporter, which the test programs turn into a failure.
extern "C" {

typedef void (*tpos_loopback_guard_reporter)(const char* what);

// Sets the function told of each refusal (none: stderr only); returns the one it replaces.
tpos_loopback_guard_reporter tpos_loopback_guard_set_reporter(tpos_loopback_guard_reporter reporter);
}
