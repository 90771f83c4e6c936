// demo-data: prints the SQL (UTF-8) of a demo database to load after schema.sql: the address
// register, organisations, members and N complaints in every state of their handling.
//
//   demo-data [--complaints N] [--seed S] [--today yyyy-mm-dd]
//   demo-data --accounts          the demo sign-in accounts, one per line
//
// The same seed and reference day give byte-for-byte the same output. Every text is Thai or
// ASCII that TIS-620 can hold, since the tables store TIS-620.

#include <QDate>
#include <QString>

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "DemoText.h"

namespace {

// splitmix64: small, fast and the same on every platform (std distributions are not).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 <= r < n
    std::uint64_t below(std::uint64_t n) { return static_cast<std::uint64_t>((static_cast<unsigned __int128>(next()) * n) >> 64); }
    int range(int lo, int hi) { return lo + static_cast<int>(below(static_cast<std::uint64_t>(hi - lo + 1))); }
    bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }
    template <class T, std::size_t N> const T &pick(const T (&a)[N]) { return a[below(N)]; }
    template <class T> const T &pick(const std::vector<T> &v) { return v[below(v.size())]; }
    // Index by weights.
    template <std::size_t N> int weighted(const int (&w)[N])
    {
        int total = 0;
        for (int x : w) total += x;
        int r = range(0, total - 1);
        for (std::size_t i = 0; i < N; ++i) {
            if (r < w[i]) return static_cast<int>(i);
            r -= w[i];
        }
        return N - 1;
    }

private:
    std::uint64_t s;
};

// A quoted SQL string literal.
std::string q(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + 2);
    out += '\'';
    for (char c : s) {
        switch (c) {
        case '\'': out += "''"; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    out += '\'';
    return out;
}

std::string padded(long long n, int width)
{
    std::string s = std::to_string(n);
    return s.size() < static_cast<std::size_t>(width) ? std::string(width - s.size(), '0') + s : s;
}

// hh:mm:ss of a second of the day.
std::string clock(int secs) { return padded(secs / 3600, 2) + ":" + padded(secs / 60 % 60, 2) + ":" + padded(secs % 60, 2); }

std::string qdate(const QDate &d) { return d.isValid() ? q(d.toString(Qt::ISODate).toStdString()) : "NULL"; }
std::string num(long long n) { return std::to_string(n); }

// A 13-digit citizen identification number with a valid check digit.
std::string citizenId(Rng &r)
{
    int d[12];
    d[0] = r.range(1, 5);
    for (int i = 1; i < 12; ++i) d[i] = r.range(0, 9);
    int sum = 0;
    std::string s;
    for (int i = 0; i < 12; ++i) {
        sum += d[i] * (13 - i);
        s += static_cast<char>('0' + d[i]);
    }
    s += static_cast<char>('0' + (11 - sum % 11) % 10);
    return s;
}

// Argon2id in libsodium's own string form. The salt comes from the seeded generator (not from
// crypto_pwhash_str's random one) so the output is reproducible; crypto_pwhash_str_verify
// reads the parameters from the string, so these hashes verify like any other.
std::string passwordHash(Rng &r, const std::string &password, unsigned long long ops, std::size_t mem)
{
    unsigned char salt[crypto_pwhash_SALTBYTES];
    for (auto &b : salt) b = static_cast<unsigned char>(r.next());
    unsigned char hash[32];
    if (crypto_pwhash(hash, sizeof hash, password.data(), password.size(), salt, ops, mem,
                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
        std::fprintf(stderr, "demo-data: out of memory while hashing\n");
        std::exit(1);
    }
    auto b64 = [](const unsigned char *bin, std::size_t len) {
        std::string out(sodium_base64_ENCODED_LEN(len, sodium_base64_VARIANT_ORIGINAL_NO_PADDING), '\0');
        sodium_bin2base64(out.data(), out.size(), bin, len, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
        out.resize(std::strlen(out.c_str()));
        return out;
    };
    return "$argon2id$v=19$m=" + std::to_string(mem / 1024) + ",t=" + std::to_string(ops) + ",p=1$"
        + b64(salt, sizeof salt) + "$" + b64(hash, sizeof hash);
}

struct Place {
    std::string chw, amp, tmb;             // codes
    std::string chwName, ampName, tmbName; // names
};

struct Member {
    std::string cid, fullName;
    int mmId = 0;
};

// What the processing window shows of a complaint: in the default list, closed, or kept out by
// intake status 4.
enum ProcessingState { Pending, Closed, IntakeStatus4, StateCount };

class Output {
public:
    void add(std::string_view s)
    {
        buf.append(s);
        if (buf.size() > (1 << 20)) flush();
    }
    void flush()
    {
        std::fwrite(buf.data(), 1, buf.size(), stdout);
        buf.clear();
    }
    ~Output() { flush(); }

private:
    std::string buf;
};

// One multi-row INSERT, built whole until finish() so that two tables can be filled side by
// side; the complaints finish theirs every thousand rows, as a dump does.
class Inserter {
public:
    Inserter(Output &o, std::string head) : out(o), head(std::move(head)) {}
    void row(const std::string &values)
    {
        stmt += count == 0 ? head + "\n(" : ",\n(";
        stmt += values;
        stmt += ')';
        ++count;
    }
    void finish()
    {
        if (count) {
            stmt += ";\n";
            out.add(stmt);
        }
        stmt.clear();
        count = 0;
    }

private:
    Output &out;
    std::string head;
    std::string stmt;
    int count = 0;
};

struct Options {
    long long complaints = 3000;
    std::uint64_t seed = 1;
    QDate today = QDate::currentDate();
    bool accounts = false;
};

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: demo-data [--complaints N] [--seed S] [--today yyyy-mm-dd] | --accounts\n");
    std::exit(2);
}

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        if (a == "--complaints") {
            o.complaints = std::atoll(value().c_str());
            if (o.complaints < 0) usage();
        } else if (a == "--seed") {
            o.seed = std::strtoull(value().c_str(), nullptr, 10);
        } else if (a == "--today") {
            o.today = QDate::fromString(QString::fromStdString(value()), Qt::ISODate);
            if (!o.today.isValid()) usage();
        } else if (a == "--accounts") {
            o.accounts = true;
        } else {
            usage();
        }
    }
    return o;
}

void printAccounts()
{
    std::printf("%-10s %-12s %-6s %s\n", "username", "password", "role", "what the account can do");
    for (const auto &a : demo::accounts)
        std::printf("%-10s %-12s %-6s %s\n", a.username, a.password, a.role, a.purpose);
}

// Step dates of one received complaint; each stays on or before the reference day.
struct Handling {
    QDate chk, a, b, c, d;
    int endStatus = 1;
};

Handling handle(Rng &r, const QDate &filed, const QDate &today, bool refused)
{
    Handling h;
    static const int delay[] = {50, 25, 12, 6, 3, 2, 1, 1};
    h.chk = std::min(filed.addDays(r.weighted(delay)), today);
    if (refused) return h;
    const qint64 age = filed.daysTo(today);
    // Older complaints are more likely to be finished; the rest stop at some step.
    const double closed = age > 365 ? 0.99 : age > 120 ? 0.93 : age > 30 ? 0.55 : 0.15;
    const int target = r.chance(closed) ? 4 : r.range(0, 3);
    QDate *steps[] = {&h.a, &h.b, &h.c, &h.d};
    const int gaps[][2] = {{0, 5}, {1, 7}, {1, 14}, {1, 30}};
    QDate prev = h.chk;
    for (int s = 0; s < target; ++s) {
        const QDate next = prev.addDays(r.range(gaps[s][0], gaps[s][1]));
        if (next > today) break;
        *steps[s] = prev = next;
    }
    if (h.d.isValid()) h.endStatus = r.chance(0.6) ? 3 : 2;
    return h;
}

} // namespace

int main(int argc, char **argv)
{
    const Options opt = parse(argc, argv);
    if (opt.accounts) {
        printAccounts();
        return 0;
    }
    if (sodium_init() < 0) {
        std::fprintf(stderr, "demo-data: libsodium failed to start\n");
        return 1;
    }
    Rng r(opt.seed);
    Output out;
    out.add("-- Demo data for VelmoraApp, seed " + std::to_string(opt.seed) + ", reference day "
            + opt.today.toString(Qt::ISODate).toStdString() + ", " + std::to_string(opt.complaints)
            + " complaints.\nSET NAMES utf8mb4;\nSET autocommit=0, unique_checks=0, foreign_key_checks=0;\n"
              "-- A bulk load: the history of the complaints starts with the program's saves.\n"
              "SET @velmora_bulk_load = 1;\n");

    // Address register.
    std::vector<Place> home, elsewhere;
    {
        Inserter ins(out, "INSERT INTO thaiaddress (chwpart, amppart, tmbpart, name) VALUES");
        for (const auto &p : demo::provinces) {
            const std::string chw = padded(p.code, 2);
            ins.row(q(chw) + ",'00','00'," + q(p.name));
            for (const auto &d : p.districts) {
                if (!d.name) break;
                const std::string amp = padded(d.code, 2);
                ins.row(q(chw) + "," + q(amp) + ",'00'," + q(d.name));
                int t = 0;
                for (const char *tmb : d.subDistricts) {
                    if (!tmb) break;
                    ++t;
                    ins.row(q(chw) + "," + q(amp) + "," + q(padded(t, 2)) + "," + q(tmb));
                    (p.code == demo::homeProvince ? home : elsewhere).push_back({chw, amp, padded(t, 2), p.name, d.name, tmb});
                }
            }
        }
        ins.finish();
    }

    // Organisations and their work groups.
    {
        Inserter org(out, "INSERT INTO organize_list (org_id, org_full_name, org_sort_name) VALUES");
        Inserter sub(out, "INSERT INTO organize_sub_list (org_sub_id, org_id, org_sub_full_name, org_sub_sort_name) VALUES");
        int subId = 0;
        for (std::size_t i = 0; i < std::size(demo::organisations); ++i) {
            const auto &o = demo::organisations[i];
            org.row(num(i + 1) + "," + q(o.fullName) + "," + q(o.shortName));
            for (const auto &g : o.groups) {
                if (!g.fullName) break;
                sub.row(num(++subId) + "," + num(i + 1) + "," + q(g.fullName) + "," + q(g.shortName));
            }
        }
        org.finish();
        sub.finish();
    }

    // Members: the demo accounts, then officers who are assigned complaints but do not sign in
    // here (their passwords are random and cheap to hash).
    std::vector<Member> intakeOfficers, processingOfficers;
    // The demo's processing officer and the admin sign in to the processing window; each is
    // given complaints in every state it shows.
    Member demoOfficer, demoAdmin;
    {
        Inserter ins(out, "INSERT INTO user_regist (user_id, user_cid, user_fullname, username, password, user_chk, "
                          "user_status, mm_id, m_id, org_id, org_sub_id, position_name, position_type, email, telephone) VALUES");
        int id = 0;
        auto add = [&](const demo::Person &p, const std::string &username, const std::string &hash, const char *role,
                       const char *status, int mm) {
            const std::string cid = citizenId(r);
            const std::string phone = "08" + num(r.range(0, 9)) + "-" + num(r.range(100, 999)) + "-" + num(r.range(1000, 9999));
            ++id;
            ins.row(num(id) + "," + q(cid) + "," + q(p.fullName) + "," + q(username) + "," + q(hash) + "," + q(role) + ","
                    + q(status) + "," + num(mm) + "," + num(id) + "," + num(p.org) + "," + num(p.orgSub) + ","
                    + q(p.position) + "," + num(p.positionType) + "," + q(username + "@velmora.example") + "," + q(phone));
            if (*status == 'Y' && (mm == 1 || mm == 2)) intakeOfficers.push_back({cid, p.fullName, mm});
            if (*status == 'Y' && mm == 3) processingOfficers.push_back({cid, p.fullName, mm});
            if (username == "officer1") demoOfficer = {cid, p.fullName, mm};
            if (username == "admin") demoAdmin = {cid, p.fullName, mm};
        };
        for (const auto &a : demo::accounts)
            add(a.person, a.username,
                passwordHash(r, a.password, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE),
                a.role, a.status, a.mmId);
        int n = 0;
        for (const auto &p : demo::officers) {
            std::string secret(24, '\0');
            for (char &c : secret) c = static_cast<char>('a' + r.below(26));
            add(p, "agency" + padded(++n, 2), passwordHash(r, secret, 1, 8u << 20), "staff", "Y", 3);
        }
        ins.finish();
    }

    // Complaints, oldest first, filed over the two years before the reference day.
    const QDate first = opt.today.addDays(-730);
    std::vector<std::int64_t> when(static_cast<std::size_t>(opt.complaints));
    static const int hourWeight[24] = {1, 1, 1, 1, 1, 2, 4, 8, 14, 16, 16, 14, 10, 13, 15, 14, 12, 9, 7, 6, 5, 4, 3, 2};
    for (auto &w : when) {
        const int day = r.range(0, 729);
        w = static_cast<std::int64_t>(day) * 86400 + r.weighted(hourWeight) * 3600 + r.range(0, 3599);
    }
    std::sort(when.begin(), when.end());

    Inserter inc(out, "INSERT INTO data_inc (id, full_name, cid, age, sex, occupation, numb, street, moo, home_name, tmb, amp, chw, "
                      "telephone, memo_name, memo_list_user, email, call_status_id, type_org_id, ACTIVE, DATE_TIME_UPPART, "
                      "m_file1, m_file2, a_year, a_numb_id) VALUES");
    Inserter det(out, "INSERT INTO data_level_detail (id, chkdate, chktime, chk_admin, type_org_id, call_status_id, chw_code, "
                      "amp_code, tmb_code, in_action_id, complaint_status_id, a_user, a_date, a_memo, b_date, b_memo, c_date, "
                      "c_memo, d_date, d_memo, end_status) VALUES");
    int yearSeq = 0, lastYear = 0;
    bool officerHas[StateCount] = {}, adminHas[StateCount] = {};
    static const int typeWeight[] = {55, 12, 15, 8, 8, 2};
    static const int callWeight[] = {22, 16, 6, 4, 7, 9, 5, 12, 9, 10};
    static const int occupationWeight[] = {20, 22, 16, 6, 2, 12, 6, 6, 3, 4, 3};
    static const int complaintStatusWeight[] = {55, 30, 11, 4};
    static const int actionWeight[] = {70, 20, 10};
    for (long long i = 0; i < opt.complaints; ++i) {
        const long long id = i + 1;
        const QDate filed = first.addDays(when[i] / 86400);
        const int secs = static_cast<int>(when[i] % 86400);
        const int beYear = filed.year() + 543;
        if (beYear != lastYear) lastYear = beYear, yearSeq = 0;
        ++yearSeq;

        // The complainant and where they live.
        const bool male = r.chance(0.52);
        const demo::Name &given = male ? r.pick(demo::maleNames) : r.pick(demo::femaleNames);
        const std::string fullName = std::string(male ? "นาย" : r.chance(0.5) ? "นาง" : "นางสาว") + given.thai + " "
            + r.pick(demo::surnames);
        const int age = r.range(18, 84);
        const Place &addr = r.chance(0.88) ? r.pick(home) : r.pick(elsewhere);
        const std::string moo = num(r.range(1, 15));
        std::string numb = num(r.range(1, 350));
        if (r.chance(0.2)) numb += "/" + num(r.range(1, 9));
        const std::string village = r.pick(demo::villages);
        const std::string phone = "0" + num(r.range(6, 9)) + num(r.range(0, 9)) + "-" + num(r.range(100, 999)) + "-"
            + num(r.range(1000, 9999));
        const std::string email = r.chance(0.35) ? std::string(given.latin) + "." + num(r.range(1950, 2005)) + "@mail.example" : "";

        // What it is about, and where it happened (mostly where they live).
        const demo::Topic &topic = r.pick(demo::topics);
        const Place &scene = r.chance(0.7) ? addr : r.pick(home);
        const std::string place = (village.empty() ? "หมู่ " + moo : village) + " ต." + scene.tmbName;
        std::string subject = topic.subject;
        if (auto at = subject.find("{place}"); at != std::string::npos) subject.replace(at, 7, place);
        std::string text = "ข้าพเจ้า" + fullName + " อายุ " + num(age) + " ปี อยู่บ้านเลขที่ " + numb + " หมู่ที่ " + moo
            + " ต." + addr.tmbName + " อ." + addr.ampName + " จ." + addr.chwName + "\nขอร้องเรียนเรื่อง" + subject + "\n";
        for (const char *line : topic.detail)
            if (line && *line) text += std::string(line) + "\n";
        text += r.pick(demo::closings);
        int filedType = r.weighted(typeWeight) + 1;
        if (topic.callStatus == 3 || topic.callStatus == 4) filedType = 2;
        const int occupation = r.weighted(occupationWeight);

        inc.row(num(id) + "," + q(fullName) + "," + q(citizenId(r)) + "," + num(age) + "," + (male ? "1" : "2") + ","
                + q(occupation == 10 ? "99" : padded(occupation + 1, 2)) + "," + q(numb) + "," + q(r.pick(demo::streets)) + ","
                + q(moo) + "," + q(village) + "," + q(addr.tmbName) + "," + q(addr.ampName) + "," + q(addr.chwName) + ","
                + q(phone) + "," + q(subject) + "," + q(text) + "," + q(email) + "," + num(topic.callStatus) + ","
                + num(filedType) + ",'Y'," + q(filed.toString(Qt::ISODate).toStdString() + " " + clock(secs)) + ",'',''," + q(num(beYear))
                + "," + q("TVN-" + num(beYear) + "-" + padded(yearSeq, 6)));

        // Waiting complaints are mostly the recent ones.
        const qint64 age_days = filed.daysTo(opt.today);
        const double waiting = age_days < 3 ? 0.7 : age_days < 14 ? 0.3 : age_days < 60 ? 0.03 : 0.005;
        if (r.chance(waiting)) continue;

        const int complaintStatus = r.weighted(complaintStatusWeight) + 1;
        const Handling h = handle(r, filed, opt.today, complaintStatus == 4);
        const Member &receiver = r.pick(intakeOfficers);
        // The first complaints of each state go to the demo's processing officer and then to the
        // admin, so both see every state at any size; then the two demo officers carry most of
        // the work and the admin a little.
        const ProcessingState state = complaintStatus == 4 ? IntakeStatus4 : h.endStatus != 1 ? Closed : Pending;
        const Member *officer = nullptr;
        for (auto &[member, given] : {std::pair<const Member *, bool *>{&demoOfficer, officerHas}, {&demoAdmin, adminHas}})
            if (!officer && !given[state]) {
                given[state] = true;
                officer = member;
            }
        if (!officer)
            officer = r.chance(0.06) ? &demoAdmin : r.chance(0.55) ? &processingOfficers[r.below(2)] : &r.pick(processingOfficers);
        const int chkSecs = r.range(8 * 3600 + 1800, 16 * 3600 + 1800);
        // Usually the officer keeps the filed grouping; now and then they correct it.
        const int type = r.chance(0.85) ? filedType : r.weighted(typeWeight) + 1;
        const int call = r.chance(0.85) ? topic.callStatus : r.weighted(callWeight) + 1;
        std::string tmb = scene.tmb;
        if (r.chance(0.05)) tmb = "00";
        auto memo = [&](const QDate &d, const char *const *pool, std::size_t n) {
            return d.isValid() ? q(pool[r.below(n)]) : std::string("NULL");
        };
        det.row(num(id) + "," + qdate(h.chk) + "," + q(clock(chkSecs)) + "," + q(receiver.cid) + "," + num(type) + "," + num(call) + ","
                + q(scene.chw) + "," + q(scene.amp) + "," + q(tmb) + "," + num(r.weighted(actionWeight) + 1) + ","
                + num(complaintStatus) + "," + q(officer->cid) + "," + qdate(h.a) + "," + memo(h.a, demo::stepA, std::size(demo::stepA))
                + "," + qdate(h.b) + "," + memo(h.b, demo::stepB, std::size(demo::stepB)) + "," + qdate(h.c) + ","
                + memo(h.c, demo::stepC, std::size(demo::stepC)) + "," + qdate(h.d) + ","
                + memo(h.d, demo::stepD, std::size(demo::stepD)) + "," + num(h.endStatus));
        // The handling records of a thousand complaints go in before the complaints
        // themselves: filing then finds its record and sets a_status at once, instead of
        // each record's trigger updating its complaint again.
        if (id % 1000 == 0) {
            det.finish();
            inc.finish();
        }
        if (id % 50000 == 0)
            out.add("COMMIT;\n");
    }
    det.finish();
    inc.finish();
    out.add("COMMIT;\nSET unique_checks=1, foreign_key_checks=1;\n");
    return 0;
}
