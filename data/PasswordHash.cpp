/*
 * Hashes and checks passwords with libsodium. Both hash() and verify() initialise the library
 * first, and verify() uses isHash() to choose between Argon2id and the plain-text comparison.
 */
#include "PasswordHash.h"

#include <sodium.h>

#include <stdexcept>

namespace {
void ensureSodium()
{
    // sodium_init() returns 1 when already initialised, so only a negative result is failure. The
    // static keeps the first outcome, and after a failure each later call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("The password library could not be initialised.");
}
} // namespace

namespace PasswordHash {

QString hash(const QString &password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The output string carries its own random salt and cost settings, so hashing one password
    // twice gives different strings; compare through verify(), not by equality.
    if (crypto_pwhash_str_alg(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("Not enough memory to hash the password.");
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored) { return stored.startsWith(QLatin1String("$argon2id$")); }

bool verify(const QString &typed, const QString &stored)
{
    ensureSodium();
    const QByteArray t = typed.toUtf8();
    if (isHash(stored)) {
        const QByteArray s = stored.toLatin1();
        return crypto_pwhash_str_verify(s.constData(), t.constData(), quint64(t.size())) == 0;
    }
    // Legacy plain text. Hashing both sides first makes the comparison constant-time whatever
    // the lengths, so the time taken tells nothing about the stored value.
    const QByteArray s = stored.toUtf8();
    unsigned char ht[crypto_generichash_BYTES];
    unsigned char hs[crypto_generichash_BYTES];
    crypto_generichash(ht, sizeof ht, reinterpret_cast<const unsigned char *>(t.constData()), size_t(t.size()),
                       nullptr, 0);
    crypto_generichash(hs, sizeof hs, reinterpret_cast<const unsigned char *>(s.constData()), size_t(s.size()),
                       nullptr, 0);
    return sodium_memcmp(ht, hs, sizeof ht) == 0;
}

} // namespace PasswordHash
