// Login passwords kept as salted hashes: PBKDF2-HMAC-SHA256 with a random 16-byte salt per user
// and a stored iteration count, written "pbkdf2-sha256$<iterations>$<salt>$<hash>" (standard
// base64). Verification compares in constant time and refuses malformed or out-of-range texts.
// All functions are thread-safe.
#pragma once

#include <QString>

namespace veltra::auth {

class PasswordHash {
  public:
    // About 50 ms a check on a small server: login of 20 workers a run stays cheap.
    static constexpr int kDefaultIterations = 120000;
    static constexpr int kMinIterations = 10000;
    static constexpr int kMaxIterations = 5000000;

    // Raises veltra::Error when the random source fails or the count is out of range.
    static QString hash(const QString& password, int iterations = kDefaultIterations);
    static bool verify(const QString& password, const QString& stored);
    // True when the stored text uses fewer iterations than asked (worth rehashing at next login).
    static bool needsRehash(const QString& stored, int iterations = kDefaultIterations);
};

}  // namespace veltra::auth
