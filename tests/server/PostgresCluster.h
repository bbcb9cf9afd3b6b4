#pragma once
// A private PostgreSQL cluster for one test process: initdb and pg_ctl in a temporary folder,
// on a free loopback port, stopped and removed at the end. initdb refuses to run as root, so
// as root the cluster belongs to the `postgres` user (made by Debian's package) and its
// programs run through runuser. Fsync is off and the memory small: these databases are
// thrown away, and several test processes run a cluster each at once.
#include <memory>
#include <string>

class PostgresCluster {
public:
    // The process's cluster, started on first use; nullptr (and `why`) when PostgreSQL's
    // programs are not installed or the cluster would not start.
    static PostgresCluster* Shared(std::string* why);
    ~PostgresCluster();

    // A fresh, empty database in the cluster: postgresql://...
    std::string NewDatabase();
    int Port() const { return port_; }

private:
    PostgresCluster() = default;
    bool Start(std::string* why);
    std::string dir_;
    std::string bin_;
    std::string runAs_;  // empty: ourselves
    int port_ = 0;
    int databases_ = 0;
    bool started_ = false;
};
