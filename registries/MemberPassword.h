#pragma once
// How a member's typed password is stored: an Argon2id hash ("$argon2id$..."), never the text.

#include <QString>

namespace MemberPassword {
// Throws std::runtime_error when the hash cannot be made (out of memory).
QString hash(const QString &typed);
} // namespace MemberPassword
