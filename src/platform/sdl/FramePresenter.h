// Puts the display tree on the window, repainting only what changed since the last frame.
//
// Two ways, chosen once at start (and logged): with a GPU the frame is kept in a texture, the
// changed parts are repainted into it, and it is presented whole, which a GPU does for almost
// nothing. Without one (Mesa's software GL, as under Xvfb and on many small desktops) a whole
// present costs a full-screen copy on the CPU, so the tree is painted by SDL's software renderer
// straight into the window's own surface and only the changed rectangles are sent to the display.
// LUMETTA_PRESENT=rectangles or =frame picks one by hand.
//
//   auto presenter = FramePresenter::create(window, graphics, console);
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

    // Null, after saying why on stderr, when no renderer works for the window.
    static std::unique_ptr<FramePresenter> create(SDL_Window* window, render::SdlGraphics& graphics);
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
