#pragma once
// The sign-in window's statement, without widgets: the window runs it, the tests run this text.

#include <QString>

namespace SignInStatements {

// Members are found by user name; their passwords are verified in the program against the
// stored hashes. The left join gives one row per log_chk row of the member's role word (or one
// row when there is none): their number, summed over the members whose password verifies, is
// the role row count.
inline QString members()
{
    return QStringLiteral("SELECT u.* FROM user_regist u    LEFT JOIN log_chk l ON l.type=u.user_chk    "
                          "WHERE (u.username=:username"
                          "   AND u.user_chk is not null   "
                          " AND u.user_status='Y') ");
}

} // namespace SignInStatements
