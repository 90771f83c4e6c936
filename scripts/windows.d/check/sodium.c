/* Hashes and checks a password with libsodium's Argon2id string, as the program's sign-in does. */
#include <sodium.h>
#include <stdio.h>
#include <string.h>

int main(void)
{
    char hash[crypto_pwhash_STRBYTES];
    const char *password = "\xe0\xb8\x97\xe0\xb8\x94\xe0\xb8\xaa\xe0\xb8\xad\xe0\xb8\x9a"; /* Thai, UTF-8 */
    if (sodium_init() < 0)
        return 1;
    if (crypto_pwhash_str(hash, password, strlen(password), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return 1;
    int good = crypto_pwhash_str_verify(hash, password, strlen(password)) == 0;
    int bad = crypto_pwhash_str_verify(hash, "wrong", 5) == 0;
    printf("%s: right password %s, wrong password %s\n", hash, good ? "accepted" : "REFUSED", bad ? "ACCEPTED" : "refused");
    return good && !bad ? 0 : 1;
}
