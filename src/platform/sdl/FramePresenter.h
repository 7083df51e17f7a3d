// Puts the display tree on the window, repainting only what changed since the last frame.
//
// Two ways, chosen once at start (and logged): with a GPU the frame is kept in a texture, the
// changed parts are repainted into it, and it is presented whole, which a GPU does for almost
// nothing. Without one (Mesa's software GL, as under Xvfb and on many small desktops) a whole
// present costs a full-screen copy on the CPU, so the tree is painted by SDL's software renderer
// straight into the window's own surface and only the changed rectangles are sent to the display.
// LUMETTA_PRESENT=rectangles or =frame picks one by hand.
//
// The way is planned before the window exists, so the window is made once, with OpenGL only
// when a GPU renderer will be tried: on a machine without a graphics device no GL library is
// loaded at all. When the GL renderer then turns out to be a software one, the same window
// draws into its surface instead.
//
//   const auto plan = FramePresenter::plan();
//   SDL_Window* window = SDL_CreateWindow(..., flags | plan.windowFlags);
//   auto presenter = FramePresenter::create(window, graphics, plan);
//   presenter->present(root, box, dialogs.hasOverlay(), dialogs.needsRedraw(),
//                      [&](SDL_Renderer* r) { dialogs.draw(r, box); });
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <SDL.h>

#include "platform/Console.h"
#include "platform/Group.h"
#include "platform/render/Letterbox.h"
#include "platform/render/SdlGraphics.h"
#include "platform/render/TreeRenderer.h"

namespace platform::sdl {

class FramePresenter {
public:
    enum class Mode { ChangedRectangles, WholeFrame };

    struct Plan {
        bool tryGpu = false;        // a GPU renderer is tried first (the window needs OpenGL)
        bool keepSoftwareGl = false; // LUMETTA_PRESENT=frame: a software GL renderer is kept too
        Uint32 windowFlags = 0;     // what the window must be made with
        std::string why;            // why no GPU renderer is tried, for the console
    };
    // From LUMETTA_PRESENT and whether the machine has a graphics device at all.
    static Plan plan();
    // The plan when a window with OpenGL could not be made: its surface.
    static Plan withoutGpu(std::string why);

    // Null, after saying why on stderr, when no renderer works for the window.
    static std::unique_ptr<FramePresenter> create(SDL_Window* window, render::SdlGraphics& graphics, const Plan& plan);
    ~FramePresenter();

    Mode mode() const { return m_mode; }
    // One line for the console: which way was chosen and why.
    const std::string& description() const { return m_description; }
    SDL_Renderer* renderer() const { return m_renderer; }
    // Output pixels of the window.
    void outputSize(int& w, int& h) const;

    // Repaints what changed, draws the overlay (when there is one) on top, and presents.
    // `overlayChanged`: the overlay looks different from the last present (opened, closed, a
    // button pressed, text typed). Closing it always repaints what was under it.
    void present(const Group& root, const render::Letterbox& letterbox, bool overlay, bool overlayChanged,
                 const std::function<void(SDL_Renderer*)>& drawOverlay);
    // The window changed size or was exposed: the next present paints everything.
    void windowChanged();
    // Drops textures of objects that are gone.
    void collect();

private:
    FramePresenter(SDL_Window* window, render::SdlGraphics& graphics, Mode mode, SDL_Renderer* renderer,
                   std::string description);
    bool remakeSurfaceRenderer();
    bool ensureFrameTexture();

    SDL_Window* m_window;
    render::SdlGraphics& m_graphics;
    Mode m_mode;
    SDL_Renderer* m_renderer = nullptr;
    std::string m_description;
    std::unique_ptr<render::TreeRenderer> m_tree;
    SDL_Texture* m_frame = nullptr; // WholeFrame: the kept frame
    int m_frameW = 0, m_frameH = 0;
    bool m_overlayShown = false;
    bool m_surfaceStale = false; // ChangedRectangles: the window surface must be fetched again
};

} // namespace platform::sdl
