/*
 * Keeps one process-wide member, its texts empty until set() overwrites them; current() returns a
 * live reference.
 */
#include "SignedInUser.h"

namespace {
SignedInUser g_user;
}

const SignedInUser &SignedInUser::current() { return g_user; }
void SignedInUser::set(const SignedInUser &user) { g_user = user; }
