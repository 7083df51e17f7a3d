/*
 * Copies the timeouts, size limits and CA file from the settings into the options CurlHttp takes;
 * nothing is checked or rescaled here, so a value reaches the client as configured.
 */
#include "driver/HttpOptions.h"

namespace lumetta::driver {

platform::net::CurlHttpOptions httpOptions(const Settings& settings, platform::Console* console) {
    platform::net::CurlHttpOptions o;
    o.connectTimeoutMs = settings.httpConnectTimeoutMs;
    o.lowSpeedBytesPerSecond = settings.httpLowSpeedBytesPerSecond;
    o.lowSpeedSeconds = settings.httpLowSpeedSeconds;
    o.requestTimeoutMs = settings.httpRequestTimeoutMs;
    o.maxRequestBodyBytes = settings.httpMaxRequestBytes;
    o.maxDownloadBytes = settings.httpMaxDownloadBytes;
    o.caFile = settings.caFile;
    o.console = console;
    return o;
}

} // namespace lumetta::driver
