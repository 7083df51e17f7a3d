// Several lumetta-server processes on one PostgreSQL database, with Debian's nginx in front of
// them from the instances template: the deployment past one machine, on loopback, for the kill
// test and the benchmark.
//
//   LocalInstances farm({.server = LUMETTA_SERVER_BINARY, .dir = dir, .db = pg.url("kill"),
//                        .passwordFile = pg.passwordFile(), .count = 3});
//   if (!farm.ready()) FAIL() << farm.errors();
//   httplib::Client c("127.0.0.1", farm.frontPort());
//   farm.kill(1, SIGKILL);
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LocalNginx.h"

namespace lumetta::server {

class LocalInstances {
public:
    struct Options {
        std::string server;           // the lumetta-server binary
        std::filesystem::path dir;    // where the content, logs and nginx's files go
        std::string db;               // --db of every instance
        std::string passwordFile;     // --db-password-file, when db is PostgreSQL
        unsigned count = 3;
        unsigned threads = 4;
        unsigned dbPool = 4;
        bool front = true;            // nginx in front; otherwise the instances alone
        std::string nginx = "/usr/sbin/nginx";
        std::string nginxTemplate = LUMETTA_NGINX_INSTANCES_TEMPLATE;
    };

    explicit LocalInstances(Options options);
    ~LocalInstances();   // every instance and nginx stopped

    bool ready() const { return m_ready; }
    std::string errors() const;
    int frontPort() const { return m_nginx ? m_nginx->port() : 0; }
    int instancePort(size_t i) const { return m_ports.at(i); }
    void kill(size_t i, int signal) { m_instances.at(i)->kill(signal); }

private:
    bool startInstance(size_t i);

    Options m_options;
    std::vector<std::unique_ptr<ChildProcess>> m_instances;
    std::vector<int> m_ports;
    std::unique_ptr<LocalNginx> m_nginx;
    bool m_ready = false;
};

} // namespace lumetta::server
