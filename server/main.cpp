// lumetta-server: serves the demo or real content to the app, or exports it as a static tree.
#include <csignal>
#include <iostream>
#include <memory>
#include <thread>

#include <unistd.h>

#include <pthread.h>
#include <sys/resource.h>

#include "AdminConsole.h"
#include "AdminListener.h"
#include "AdminPasswordCommand.h"
#include "ContentStore.h"
#include "LumettaServer.h"
#include "ServerSettings.h"
#include "StaticExport.h"

using namespace lumetta::server;

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    CommandLine command = parseCommandLine(args);
    switch (command.action) {
    case CommandAction::Help:
        std::cout << usageText();
        return 0;
    case CommandAction::Error:
        std::cerr << "lumetta-server: " << command.message << "\n\n" << usageText();
        return 2;
    case CommandAction::Export: {
        ContentStore store(command.settings.contentDir, command.settings.maxCatalogueBytes);
        store.setLog([](const std::string& line) { std::cerr << "lumetta-server: " << line << "\n"; });
        std::string error;
        auto paths = exportStaticTree(store, command.settings, command.exportDir, &error);
        if (!paths) {
            std::cerr << "lumetta-server: export failed: " << error << "\n";
            return 1;
        }
        std::cout << "exported " << paths->size() << " paths to " << command.exportDir << "\n";
        return 0;
    }
    case CommandAction::AdminPassword:
        return admin::runAdminPasswordCommand(command.settings.adminPasswordFile, STDIN_FILENO, std::cerr);
    case CommandAction::Serve:
        break;
    }

    // Every open connection is a descriptor; the usual soft limit of 1024 is far below the
    // connection budget, so take what the hard limit allows.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < command.settings.maxConnections + 64)
        std::cerr << "lumetta-server: warning: " << files.rlim_cur << " open files allowed, fewer than "
                  << command.settings.maxConnections << " connections need\n";

    // SIGINT and SIGTERM are taken by a waiting thread, which stops the server cleanly.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::string error;
    // Without a password the console refuses to start, and so does the server that was asked
    // for it: before it opens anything, so that nothing claims to be serving.
    if (command.settings.adminPort >= 0 && !admin::AdminConsole::passwordHash(command.settings, &error)) {
        std::cerr << "lumetta-server: " << error << "\n";
        return 1;
    }
    LumettaServer server(command.settings, std::cout);
    if (!server.open(&error)) {
        std::cerr << "lumetta-server: " << error << "\n";
        return 1;
    }
    // The studio console, on its own listener: a server asked for it does not start without it.
    // One write a line, so that its lines never mix with the server's own.
    auto log = [](const std::string& line) { std::cout << (line + "\n") << std::flush; };
    std::unique_ptr<admin::AdminConsole> console;
    std::unique_ptr<admin::AdminListener> listener;
    if (command.settings.adminPort >= 0) {
        console = admin::AdminConsole::create(command.settings, server.storage(), log, &error);
        listener = console ? std::make_unique<admin::AdminListener>(*console, log) : nullptr;
        if (!listener || !listener->start(command.settings.adminBind, command.settings.adminPort, &error)) {
            std::cerr << "lumetta-server: " << error << "\n";
            server.stop();
            return 1;
        }
        log("studio console on http://" + command.settings.adminBind + ":" + std::to_string(listener->port()) + "/admin/");
        if (command.settings.adminBind != "127.0.0.1" && command.settings.adminBind != "::1"
            && command.settings.adminBind != "localhost")
            log("admin: warning: the console listens beyond this machine; reach it only through HTTPS "
                "(--admin-secure-cookie true behind a TLS proxy)");
    }
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&signals, &signal);
        server.stop();
    });
    bool ok = server.serve();
    if (listener)
        listener->stop();
    // serve() may also end on its own; wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return ok ? 0 : 1;
}
