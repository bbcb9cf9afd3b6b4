/*
 * Runs a throwaway PostgreSQL server for the tests of one process and hands out databases in it.
 * The first call to Shared runs Start, which finds the programs, makes the folder, picks the user,
 * runs initdb and then pg_ctl. If one of these steps fails, the reason is kept and later callers
 * get it instead of a second try. Start fills in the folder, program path, user and port, from
 * which NewDatabase builds its URLs and the destructor its stop command. The cluster lives in a
 * function-local static, so a normal process exit stops the server and deletes the folder.
 */
#include "PostgresCluster.h"

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pqxx/pqxx>
#include <sstream>

namespace fs = std::filesystem;

namespace {
std::string FindBin() {
    if (const char* env = std::getenv("SHUNT_PG_BIN"); env && *env) return env;
    std::error_code ec;
    std::string best;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const fs::path bin = entry.path() / "bin";
        // The greatest path as text wins: with 15 and 16 installed, the one under 16 is returned.
        // If the parent folder is missing, the loop has no entries and the result is empty.
        if (fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl") && bin.string() > best) best = bin.string();
    }
    return best;
}

// Binding to port 0 makes the kernel pick a free port, and getsockname reads it back. The socket
// closes before PostgreSQL opens its own, so another process may take the port in between; Start's
// retry asks for a new one.
int FreePort() {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(sock);
    return port;
}

// Single-quotes text for the shell. A quote inside closes the string, adds an escaped quote and
// reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::unique_ptr<PostgresCluster>& Instance() {
    static std::unique_ptr<PostgresCluster> cluster;
    return cluster;
}
}  // namespace

PostgresCluster* PostgresCluster::Shared(std::string* why) {
    static bool tried = false;
    static std::string failure;
    if (!tried) {
        tried = true;
        std::unique_ptr<PostgresCluster> cluster(new PostgresCluster());
        // On failure the local pointer destroys the cluster, which removes the folder it had made.
        if (cluster->Start(&failure)) Instance() = std::move(cluster);
    }
    if (!Instance() && why) *why = failure;
    return Instance().get();
}

bool PostgresCluster::Start(std::string* why) {
    bin_ = FindBin();
    if (bin_.empty()) {
        *why = "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb)";
        return false;
    }
    // As root, in /tmp itself: a TMPDIR under /root would be out of the postgres user's reach.
    std::string tmpl = ((geteuid() == 0 ? fs::path("/tmp") : fs::temp_directory_path()) / "shunt-pg-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        *why = "no temporary folder";
        return false;
    }
    // mkdtemp has replaced the X's in place. Setting dir_ only now means the destructor deletes
    // nothing when no folder was made.
    dir_ = tmpl;
    if (geteuid() == 0) {
        const passwd* pw = getpwnam("postgres");
        if (!pw) pw = getpwnam("nobody");
        if (!pw) {
            *why = "running as root, and neither a postgres nor a nobody user to run PostgreSQL as";
            return false;
        }
        runAs_ = pw->pw_name;
        // mkdtemp gives the folder mode 0700, so initdb under the other user could not enter it
        // while root owns it.
        if (chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            *why = "cannot give " + dir_ + " to " + runAs_;
            return false;
        }
    }
    const std::string prefix = runAs_.empty() ? "" : "runuser -u " + runAs_ + " -- ";
    const std::string init = prefix + Quote(bin_ + "/initdb") + " -D " + Quote(dir_ + "/data") +
                             " -A trust -U shunt --no-sync -E UTF8 --locale=C.UTF-8 > " + Quote(dir_ + "/initdb.log") +
                             " 2>&1";
    if (std::system(init.c_str()) != 0) {
        *why = "initdb failed: " + ReadFile(dir_ + "/initdb.log").substr(0, 400);
        return false;
    }
    for (int attempt = 0; attempt < 3 && !started_; ++attempt) {
        port_ = FreePort();
        // The -o value is quoted as a whole because pg_ctl takes the server's options as one
        // argument. With -w it returns once the server accepts connections, or fails after 30
        // seconds.
        const std::string start = prefix + Quote(bin_ + "/pg_ctl") + " -D " + Quote(dir_ + "/data") + " -o " +
                                  Quote("-p " + std::to_string(port_) + " -k " + dir_ +
                                        " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=50 -c shared_buffers=16MB") +
                                  " -l " + Quote(dir_ + "/log") + " -w -t 30 start > /dev/null 2>&1";
        started_ = std::system(start.c_str()) == 0;
    }
    if (!started_) {
        *why = "pg_ctl start failed: " + ReadFile(dir_ + "/log").substr(0, 400);
        return false;
    }
    return true;
}

PostgresCluster::~PostgresCluster() {
    if (started_) {
        const std::string prefix = runAs_.empty() ? "" : "runuser -u " + runAs_ + " -- ";
        const std::string stop = prefix + Quote(bin_ + "/pg_ctl") + " -D " + Quote(dir_ + "/data") +
                                 " -m immediate -w stop > /dev/null 2>&1";
        [[maybe_unused]] const int rc = std::system(stop.c_str());
    }
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

std::string PostgresCluster::NewDatabase() {
    const std::string base = "postgresql://shunt@127.0.0.1:" + std::to_string(port_);
    const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
    pqxx::connection admin(base + "/postgres");
    // CREATE DATABASE cannot run inside a transaction block, so this uses pqxx's nontransaction.
    pqxx::nontransaction tx(admin);
    tx.exec("CREATE DATABASE " + tx.quote_name(name));
    return base + "/" + name;
}
