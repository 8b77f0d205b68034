// The server identity of the payments tabulation module: the class and programmatic identifiers of
// its application-server class (DCOM) and of the local bridge class used with every other
// protocol, and the bridge assembly's public key token. The load copies them into the session; the
// host may ask for the bridge's three at any time.
// The texts are constant arrays, so they exist without any start-up code and may be read from any
// thread; their addresses stay valid as long as the module is loaded.
#pragma once

#include <QString>

namespace veltra::host {

inline constexpr char16_t ServerGuid[] = u"{1C7F15C2-405B-4E5B-96BE-C2565FC0CB30}";
inline constexpr char16_t ServerName[] = u"VNmVadar.VNmVadarDmr";
inline constexpr char16_t ServerGUIDNet[] = u"{DFA51EE0-7AB7-4E8D-88C1-3AB47D8A7F8D}";
inline constexpr char16_t ServerNameNet[] = u"VNmVadarBD.VNmVadar";
inline constexpr char16_t PublicKeyToken[] = u"7c48e05f9d13ab6e";

// One of the constants as text.
inline QString identityText(const char16_t* constant) {
    return QString::fromUtf16(constant);
}

}  // namespace veltra::host
