#pragma once
// The ribbon commands a member may use, from the role row count of the sign-in: 9 (admin)
// gives everything, 5 (staff) intake and processing, any other count the least rights (tracking
// only): an unknown role word, or two members with the same credentials, never keep commands.

struct RibbonRights {
    bool complaints = false;  // intake and processing
    bool registries = false;  // organisations, work groups, members

    static RibbonRights forRoleRowCount(int n)
    {
        if (n == 9)
            return {true, true};
        if (n == 5)
            return {true, false};
        return {};
    }
    bool operator==(const RibbonRights &) const = default;
};
