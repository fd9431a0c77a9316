// drill-standins: the stand-in consent-check and IP-geolocation services on 127.0.0.1, for playing the
// game against them by hand. Tests use the same StandinServices class in-process.

#include <servers/standin_services.h>

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {
// The handler only sets this flag, because printing, locking or joining a thread is not allowed
// inside a signal handler. The loop in main polls it and does the real shutdown.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) {
    gStop = 1;
}
}  // namespace

// The exit code tells failures apart: 2 for an unknown mode, half a TLS pair or an unreadable
// values file, 1 when the server does not start, 0 after a stop by signal. The services are
// configured before Start, so the first request already meets the chosen answers and modes.
int main(int argc, char** argv) {
    CLI::App app{
        "Stand-in consent-check (/consent), IP-geolocation (/geo), analytics-collector (/events), "
        "remote-configuration (/remote-config) and connectivity-probe (/) services, loopback only"};
    // capture_default_str copies the value a variable holds at that moment into the help text, so
    // these defaults must be set before the options are added.
    int port = 8787;
    servers::ConsentAnswer consent;
    servers::GeoAnswer geo;
    std::string consentMode = "normal";
    std::string geoMode = "normal";
    std::string eventsMode = "normal";
    std::string eventsLog;
    std::string remoteMode = "normal";
    std::string remoteValuesFile;
    std::string probeMode = "normal";
    double slowSeconds = 6.0;
    std::string certFile;
    std::string keyFile;
    app.add_option("--port", port, "Port on 127.0.0.1 (0: a free one)")->capture_default_str();
    app.add_option("--dialog", consent.dialogType, "Consent answer dialogType: none, gdpr or ccpa")
        ->capture_default_str();
    app.add_option("--country", consent.country, "Consent answer country (\"none\": no country)")
        ->capture_default_str();
    app.add_option("--min-age", consent.minAge, "Consent answer minAge")->capture_default_str();
    app.add_option("--geo-country", geo.country, "Geolocation country")->capture_default_str();
    app.add_option("--geo-code", geo.countryCode, "Geolocation countryCode")->capture_default_str();
    // Shared by the help of the five mode options and the error for an unknown mode, so a new mode
    // needs adding to the text only here.
    const std::string modes = "normal, slow, error, malformed, wrong-shape, oversized or silent";
    app.add_option("--consent-mode", consentMode, "How /consent answers: " + modes)->capture_default_str();
    app.add_option("--geo-mode", geoMode, "How /geo answers: " + modes)->capture_default_str();
    app.add_option("--events-mode", eventsMode, "How the collector's /events answers: " + modes)
        ->capture_default_str();
    app.add_option("--events-log", eventsLog,
                   "Append each event the collector receives (once per id) to this file");
    app.add_option("--remote-mode", remoteMode, "How /remote-config answers: " + modes)
        ->capture_default_str();
    app.add_option("--remote-values", remoteValuesFile,
                   "JSON file of the remote values /remote-config serves");
    app.add_option("--probe-mode", probeMode, "How the probe page / answers: " + modes)
        ->capture_default_str();
    app.add_option("--slow-seconds", slowSeconds, "Delay of the slow mode")->capture_default_str();
    app.add_option("--tls-cert", certFile, "Serve HTTPS with this PEM certificate chain");
    app.add_option("--tls-key", keyFile, "... and this PEM key");
    // The macro returns from main by itself, for bad arguments and for --help alike, so nothing
    // below runs then.
    CLI11_PARSE(app, argc, argv);

    servers::FaultMode consentFault{};
    servers::FaultMode geoFault{};
    servers::FaultMode eventsFault{};
    servers::FaultMode remoteFault{};
    servers::FaultMode probeFault{};
    if (!servers::ParseFaultMode(consentMode, consentFault) || !servers::ParseFaultMode(geoMode, geoFault) ||
        !servers::ParseFaultMode(eventsMode, eventsFault) ||
        !servers::ParseFaultMode(remoteMode, remoteFault) ||
        !servers::ParseFaultMode(probeMode, probeFault)) {
        std::fprintf(stderr, "unknown mode; use %s\n", modes.c_str());
        return 2;
    }
    // True when just one of the two is given: a set certificate and an empty key compare as false
    // != true. Both empty means plain HTTP.
    if (certFile.empty() != keyFile.empty()) {
        std::fprintf(stderr, "--tls-cert and --tls-key go together\n");
        return 2;
    }
    servers::StandinServices services(certFile, keyFile);
    services.SetConsent(consent);
    services.SetGeo(geo);
    services.SetConsentMode(consentFault);
    services.SetGeoMode(geoFault);
    services.SetEventsMode(eventsFault);
    services.SetEventsLogFile(eventsLog);
    services.SetRemoteMode(remoteFault);
    services.SetProbeMode(probeFault);
    // Without the option SetRemoteValues is not called, and the services keep the values they were
    // built with.
    if (!remoteValuesFile.empty()) {
        std::FILE* in = std::fopen(remoteValuesFile.c_str(), "rb");
        if (in == nullptr) {
            std::fprintf(stderr, "cannot read %s\n", remoteValuesFile.c_str());
            return 2;
        }
        std::string text;
        char buffer[4096];
        // A read of 0 bytes ends the loop. A 10000-byte file arrives as 4096, 4096 and 1808 bytes;
        // appending exactly n keeps leftovers of the previous block out of the text.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
            text.append(buffer, n);
        }
        std::fclose(in);
        services.SetRemoteValues(text);
    }
    services.SetSlowSeconds(slowSeconds);
    if (!services.Start(port)) {
        std::fprintf(stderr, "could not listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // The URLs are read after Start because with --port 0 the number is known only once the socket
    // is bound.
    std::printf("consent check: %s\nIP geolocation: %s\nanalytics collector: %s\nremote configuration: %s\n",
                services.ConsentUrl().c_str(), services.GeoUrl().c_str(), services.EventsUrl().c_str(),
                services.RemoteConfigUrl().c_str());
    // Stdout is usually block-buffered when it goes to a pipe or file, so without the flush a
    // program waiting for these URLs could see nothing until exit.
    std::fflush(stdout);
    while (gStop == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Stopping joins the server thread first, so the counts printed below no longer change.
    services.Stop();
    // What was asked of each service, for a test reading the stand-ins' side of a session.
    std::printf("requests: consent %d, geolocation %d, remote configuration %d, probe %d, event batches %d\n",
                services.ConsentRequests(), services.GeoRequests(), services.RemoteRequests(),
                services.ProbeRequests(), services.EventBatches());
    return 0;
}
