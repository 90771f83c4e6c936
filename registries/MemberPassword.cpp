/*
 * Turns a typed password into a storable Argon2id string, or throws when that fails.
 */
#include "MemberPassword.h"

#include <sodium.h>

#include <stdexcept>

// Same form as the sign-in check expects: libsodium's Argon2id string with interactive limits.
QString MemberPassword::hash(const QString &typed)
{
    // Runs once, at the first call; 1, meaning already initialised, also counts as ready.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("The password library could not be initialised.");
    const QByteArray utf8 = typed.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("Not enough memory to hash the password.");
    // The string carries its own random salt, so equal passwords give different results.
    return QString::fromLatin1(out);
}
