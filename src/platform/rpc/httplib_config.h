// The one place that includes cpp-httplib. Debian's library is built with OpenSSL, and its classes
// differ with and without CPPHTTPLIB_OPENSSL_SUPPORT, so every user must see the same definition:
// include this header instead of <httplib.h>. Definitions only; what is thread-safe is httplib's.
#pragma once

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>
