// Whether a GPU renderer is worth trying is decided before the window exists: by the machine's
// graphics devices, or by hand with LUMETTA_PRESENT.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/sdl/FramePresenter.h"
#include "platform/sdl/GpuDevices.h"

namespace fs = std::filesystem;

TEST(GpuDevices, ADrmNodeOrTheNvidiaDeviceMeansAGpuMayBeThere) {
    struct Case {
        const char* what;
        std::vector<const char*> files; // under the device directory
        bool gpu;
    };
    const Case cases[] = {
        {"no devices", {}, false},
        {"an empty dri folder", {"dri/"}, false},
        {"only the dri folder's links", {"dri/by-path/"}, false},
        {"a card node", {"dri/card0"}, true},
        {"a render node", {"dri/renderD128"}, true},
        {"the NVIDIA driver", {"nvidia0"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share this one path, so the folder is cleared before each of them.
        const fs::path dev = fs::temp_directory_path() / ("lumetta-dev-" + std::to_string(::getpid()));
        fs::remove_all(dev);
        fs::create_directories(dev);
        for (const char* file : c.files) {
            const fs::path path = dev / file;
            // A name ending in a slash makes a folder, any other an empty file: dri/card0 gives
            // the folder dri with the file card0 in it. Such plain files count as devices here, so
            // the answer rests on names and not on the kind of node.
            if (std::string(file).back() == '/') fs::create_directories(path);
            else {
                fs::create_directories(path.parent_path());
                // The braces matter: with parentheses this would declare a new stream called path
                // and create no file.
                std::ofstream{path};
            }
        }
        EXPECT_EQ(platform::sdl::hasGpuDevice(dev.string()), c.gpu);
        fs::remove_all(dev);
    }
}

TEST(GpuDevices, LumettaPresentPicksTheWayByHand) {
    using platform::sdl::FramePresenter;
    ::setenv("LUMETTA_PRESENT", "rectangles", 1);
    // plan() reads the variable at each call, so one process can go through several settings.
    const auto rectangles = FramePresenter::plan();
    EXPECT_FALSE(rectangles.tryGpu);
    EXPECT_EQ(rectangles.windowFlags, 0u) << "no OpenGL window when no GPU renderer is tried";
    ::setenv("LUMETTA_PRESENT", "frame", 1);
    const auto frame = FramePresenter::plan();
    EXPECT_TRUE(frame.tryGpu);
    EXPECT_TRUE(frame.keepSoftwareGl);
    // Only the OpenGL bit is tested, so other window flags may be set too.
    EXPECT_NE(frame.windowFlags & SDL_WINDOW_OPENGL, 0u);
    ::unsetenv("LUMETTA_PRESENT");
    // Without the variable the machine's own devices decide, so the expected value is asked for
    // here and the test holds with or without a GPU.
    EXPECT_EQ(FramePresenter::plan().tryGpu, platform::sdl::hasGpuDevice());
}
