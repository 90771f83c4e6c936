/* Connects to a MariaDB server over TLS, verifying its certificate against a CA file, as the
   program's TLS "verify" does: tls HOST PORT USER PASSWORD CA-FILE. Prints the cipher; exit 0
   only when connected and verified. */
#include <mysql.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: tls HOST PORT USER PASSWORD CA-FILE\n");
        return 2;
    }
    MYSQL *db = mysql_init(NULL);
    my_bool verify = 1;
    unsigned int timeout = 60;
    mysql_options(db, MYSQL_SET_CHARSET_NAME, "tis620");
    mysql_options(db, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(db, MYSQL_OPT_SSL_CA, argv[5]);
    mysql_options(db, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    if (!mysql_real_connect(db, argv[1], argv[3], argv[4], NULL, (unsigned)atoi(argv[2]), NULL, 0)) {
        printf("refused: %s\n", mysql_error(db));
        mysql_close(db);
        return 1;
    }
    const char *cipher = mysql_get_ssl_cipher(db);
    printf("connected: %s, cipher %s, character set %s\n", mysql_get_server_info(db), cipher ? cipher : "none",
           mysql_character_set_name(db));
    mysql_close(db);
    return cipher ? 0 : 1;
}
