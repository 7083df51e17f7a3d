#include "outreach/Admob.h"

#include "platform/AdPlacement.h"
#include "shell/AppContext.h"

namespace lumetta {

namespace {

// The unit id is a short token; a body longer than this is no unit id and counts as no answer.
constexpr std::int64_t kMaxUnitIdBytes = 1024;

constexpr platform::AdAudience kAudience = platform::AdAudience::ChildDirected;

} // namespace

platform::Point Admob::bannerPosition() const {
    const platform::Bounds screen = m_ctx.platform.system.screenInContent();
    const double y = m_ctx.profile.isTablet() ? screen.yMax - platform::kBannerSize.height : screen.yMin;
    // + 0.0 turns the -0 of a borderless screen into 0.
    return {screen.xMax - platform::kBannerSize.width + 0.0, y + 0.0};
}

void Admob::showBanner() {
    const platform::Point at = bannerPosition();
    Show("banner", at.x, at.y);
}

Admob::Admob(AppContext& ctx) : m_ctx(ctx), m_simulator(ctx.platform.system.info().isSimulator) {}

Admob::~Admob() {
    // The runtime may outlive the module: nothing of it may call back in.
    if (m_request) m_request->cancel();
    if (m_retryTimer) m_retryTimer->cancel();
}

void Admob::Init() {
    if (m_simulator) return;
    platform::HttpRequest request;
    request.url = m_ctx.settings.serverBase + kUnitIdPath;
    request.maxBodyBytes = kMaxUnitIdBytes;
    m_request = m_ctx.platform.http.request(request, [this](const platform::HttpResponse& r) { onUnitId(r); });
}

void Admob::onUnitId(const platform::HttpResponse& response) {
    m_request.reset();
    if (response.isNetworkError) {
        m_ctx.log("Ошибка сети! Response: " + response.errorMessage);
        m_unitId = m_ctx.settings.admobFallbackUnit;
    } else {
        // Whatever the status: the body is the unit id, taken whole.
        m_unitId = response.body;
    }
    m_ctx.platform.ads.init(m_provider, *m_unitId, kAudience, [this](const platform::AdEvent& e) { onAdEvent(e); });
    showBanner();
}

void Admob::Show(const std::string& adType, std::optional<double> x, std::optional<double> y) {
    if (m_simulator || !m_unitId) return;
    const platform::Bounds screen = m_ctx.platform.system.screenInContent();
    m_ctx.platform.ads.show(adType, x.value_or(screen.xMin + 0.0), y.value_or(screen.yMin + 0.0), kAudience);
}

void Admob::ShowFullScreen() {
    if (m_simulator) return;
    if (m_counter >= 5) {
        m_counter = 0;
        Show("interstitial");
        m_bannerShown = false;
        return;
    }
    ++m_counter;
    if (!m_bannerShown) {
        m_bannerShown = true;
        showBanner();
    }
}

void Admob::onAdEvent(const platform::AdEvent& event) {
    m_ctx.log("[Admob] Message received from the ads library: \t" + event.response);
    if (!event.isError) {
        m_retriesUsed = 0;
        return;
    }
    m_ctx.log("[Admob] Error Loading Ad");
    scheduleRetry();
}

void Admob::scheduleRetry() {
    // One retry waits at a time; errors that arrive meanwhile are answered by it.
    if (m_retryTimer && m_retryTimer->isActive()) return;
    if (m_retriesUsed >= kRetries) return;
    const double waitMs = kFirstRetryMs * (1 << m_retriesUsed);
    ++m_retriesUsed;
    m_retryTimer = m_ctx.platform.runtime.timers().start(waitMs, 1, [this](int) {
        // While a full-screen ad holds the banner's place, the next opening asks for the banner.
        if (m_bannerShown) showBanner();
    });
}

} // namespace lumetta
