#pragma once
// Member passwords: stored as Argon2id hashes ("$argon2id$..."), checked in the program.
// A stored value that is not a hash is a password kept as plain text by an older database;
// it is still accepted (compared in constant time) until the member is saved again.

#include <QString>

namespace PasswordHash {
// An Argon2id hash of the password in libsodium's string form; throws std::runtime_error when
// the library cannot hash (out of memory).
QString hash(const QString &password);
// Whether the stored value is one of our hashes.
bool isHash(const QString &stored);
// Whether the typed password matches the stored value (a hash, or legacy plain text).
bool verify(const QString &typed, const QString &stored);
} // namespace PasswordHash
