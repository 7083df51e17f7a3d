// The app as the fuzz targets meet it: loaded once per process on the headless backend, with
// its documents directory in memory when the machine has one. Targets whose decoder needs the
// app (its console, profile or modules) take it from here; one that must go through a file
// stores the input first, at the cost of a write per input.
//
//   auto& library = *fuzzApp().ctx().library;
//   library.recordsFrom(table);
//   fuzzApp().store("fuzz.table", data, size);   // the stored-table target only
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/App.h"
#include "platform/headless/HeadlessBackend.h"
#include "screens/ScreensContext.h"

class FuzzApp {
public:
    FuzzApp() {
        namespace fs = std::filesystem;
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        m_documents = (base / ("lumetta-fuzz-" + std::to_string(::getpid()))).string();
        fs::create_directories(m_documents);
        platform::headless::HeadlessOptions options;
        options.documentsDir = m_documents;
        m_backend = std::make_unique<platform::headless::HeadlessBackend>(options);
        m_app = std::make_unique<lumetta::App>(m_backend->platform(), lumetta::Settings{}, platform::Size{1280, 800},
                                               false);
        m_app->load();
        // Kept lines would grow with every input, and libFuzzer then hunts for leaks each time.
        m_backend->console().setKeepLines(false);
    }
    ~FuzzApp() {
        m_app.reset();
        m_backend.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_documents, ignored);
    }

    // Puts the input into the documents directory under that name, as a damaged disk might.
    void store(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        std::ofstream(m_documents + "/" + name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::string& documents() const { return m_documents; }
    lumetta::ScreensContext& ctx() { return m_app->context(); }
    platform::headless::HeadlessBackend& backend() { return *m_backend; }

private:
    std::string m_documents;
    std::unique_ptr<platform::headless::HeadlessBackend> m_backend;
    std::unique_ptr<lumetta::App> m_app;
};

inline FuzzApp& fuzzApp() {
    static FuzzApp app;
    return app;
}
