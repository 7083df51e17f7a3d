#include "platform/sdl/FramePresenter.h"

#include "platform/sdl/GpuDevices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::sdl {

namespace {

constexpr unsigned kGlRenderer = 0x1F01; // GL_RENDERER, without pulling in the GL headers

// The GL driver's name behind an OpenGL renderer, empty for other renderers.
std::string glRendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return {};
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return {};
    const unsigned char* name = getString(kGlRenderer);
    return name ? reinterpret_cast<const char*>(name) : std::string{};
}

bool isSoftwareGl(const std::string& glName) {
    for (const char* marker : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (glName.find(marker) != std::string::npos) return true;
    return false;
}

} // namespace

FramePresenter::Plan FramePresenter::plan() {
    const char* forced = std::getenv("LUMETTA_PRESENT");
    const std::string choice = forced ? forced : "";
    if (choice == "rectangles") return withoutGpu("LUMETTA_PRESENT=rectangles");
    if (choice != "frame" && !hasGpuDevice()) return withoutGpu("no GPU: no graphics device");
    return {.tryGpu = true, .keepSoftwareGl = choice == "frame", .windowFlags = SDL_WINDOW_OPENGL};
}

FramePresenter::Plan FramePresenter::withoutGpu(std::string why) {
    return {.why = std::move(why)};
}

std::unique_ptr<FramePresenter> FramePresenter::create(SDL_Window* window, render::SdlGraphics& graphics,
                                                       const Plan& plan) {
    SDL_Renderer* gpu = nullptr;
    std::string why = plan.why;
    if (plan.tryGpu) {
        // The window was made with OpenGL, so SDL makes this renderer on it without making the
        // window anew.
        gpu = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC |
                                                 SDL_RENDERER_TARGETTEXTURE);
        if (gpu && !plan.keepSoftwareGl) {
            const std::string glName = glRendererName(gpu);
            if (isSoftwareGl(glName)) {
                why = "no GPU (" + glName + ")";
                SDL_DestroyRenderer(gpu);
                gpu = nullptr;
            }
        } else if (!gpu) {
            why = "no accelerated renderer";
        }
    }
    if (gpu) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(gpu, &info);
        std::string gl = glRendererName(gpu);
        std::string description = std::string("[desktop] drawing what changed into a kept frame, presented whole (") +
                                  (info.name ? info.name : "?") + (gl.empty() ? "" : ", " + gl) + ")";
        return std::unique_ptr<FramePresenter>(
            new FramePresenter(window, graphics, Mode::WholeFrame, gpu, std::move(description)));
    }
    auto presenter = std::unique_ptr<FramePresenter>(new FramePresenter(
        window, graphics, Mode::ChangedRectangles, nullptr,
        "[desktop] drawing what changed, presented as changed rectangles (" + why + ")"));
    if (!presenter->remakeSurfaceRenderer()) {
        std::fprintf(stderr, "[desktop] no renderer for the window: %s\n", SDL_GetError());
        return nullptr;
    }
    return presenter;
}

FramePresenter::FramePresenter(SDL_Window* window, render::SdlGraphics& graphics, Mode mode, SDL_Renderer* renderer,
                               std::string description)
    : m_window(window), m_graphics(graphics), m_mode(mode), m_renderer(renderer),
      m_description(std::move(description)) {
    if (m_renderer) m_tree = std::make_unique<render::TreeRenderer>(m_graphics, m_renderer);
}

FramePresenter::~FramePresenter() {
    m_tree.reset(); // its textures belong to the renderer
    if (m_frame) SDL_DestroyTexture(m_frame);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
}

bool FramePresenter::remakeSurfaceRenderer() {
    m_tree.reset();
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    m_renderer = nullptr;
    // Otherwise SDL may back the window's surface with a GL texture, which on software GL costs
    // a full-screen upload per present: exactly what this mode is there to avoid.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface) return false;
    m_renderer = SDL_CreateSoftwareRenderer(surface);
    if (!m_renderer) return false;
    m_tree = std::make_unique<render::TreeRenderer>(m_graphics, m_renderer);
    m_surfaceStale = false;
    return true;
}

bool FramePresenter::ensureFrameTexture() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_renderer, &w, &h);
    if (m_frame && w == m_frameW && h == m_frameH) return true;
    if (m_frame) SDL_DestroyTexture(m_frame);
    m_frame = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    m_frameW = w;
    m_frameH = h;
    if (m_tree) m_tree->invalidate();
    return m_frame != nullptr;
}

void FramePresenter::outputSize(int& w, int& h) const {
    w = h = 0;
    if (m_renderer) SDL_GetRendererOutputSize(m_renderer, &w, &h);
}

void FramePresenter::windowChanged() {
    if (m_mode == Mode::ChangedRectangles) m_surfaceStale = true;
    if (m_tree) m_tree->invalidate();
}

void FramePresenter::collect() {
    if (m_tree) m_tree->collect();
}

void FramePresenter::present(const Group& root, const render::Letterbox& letterbox, bool overlay, bool overlayChanged,
                             const std::function<void(SDL_Renderer*)>& drawOverlay) {
    if (m_mode == Mode::WholeFrame) {
        if (!ensureFrameTexture()) {
            // No target textures after all: paint the whole tree every frame.
            m_tree->draw(root, letterbox);
        } else {
            SDL_SetRenderTarget(m_renderer, m_frame);
            const bool changed = !m_tree->drawDamage(root, letterbox).empty();
            SDL_SetRenderTarget(m_renderer, nullptr);
            // Nothing new in the tree and no overlay coming or going: the screen already shows it.
            if (!changed && !overlay && !m_overlayShown) return;
            SDL_SetTextureBlendMode(m_frame, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(m_renderer, m_frame, nullptr, nullptr);
        }
        if (overlay && drawOverlay) drawOverlay(m_renderer);
        m_overlayShown = overlay;
        SDL_RenderPresent(m_renderer);
        return;
    }

    if (m_surfaceStale && !remakeSurfaceRenderer()) return;
    // The overlay is painted into the window's surface itself. When it comes, goes or changes the
    // frame is repainted whole; while it stays as it is, only the damaged areas are repainted and
    // the overlay is drawn again over just those areas (its fills and unscaled texts cut by the
    // clip give the very pixels of drawing it whole).
    if ((overlay || m_overlayShown) && (overlayChanged || overlay != m_overlayShown)) m_tree->invalidate();
    std::vector<SDL_Rect> areas = m_tree->drawDamage(root, letterbox);
    if (overlay && drawOverlay) {
        for (const SDL_Rect& area : areas) {
            SDL_RenderSetClipRect(m_renderer, &area);
            drawOverlay(m_renderer);
        }
        SDL_RenderSetClipRect(m_renderer, nullptr);
    }
    m_overlayShown = overlay;
    SDL_RenderFlush(m_renderer);
    if (areas.empty()) return;
    if (SDL_UpdateWindowSurfaceRects(m_window, areas.data(), static_cast<int>(areas.size())) != 0) {
        // The surface went away under us (a resize not yet reported): fetch it again next time.
        m_surfaceStale = true;
        m_tree->invalidate();
    }
}

} // namespace platform::sdl
