// udp-peers: the collector's UDP peers for trying it by hand.
//   udp-peers discovery PORT ADDRESS=MAC [ADDRESS=MAC ...]
//       answers discovery queries sent to any ADDRESS:PORT, each converter from its own address
//       (set [Glob] LantronixAdr and LantronixPort of Kordel.ini to one of them);
//   udp-peers barcodes ADDRESS PORT
//       prints every barcode datagram sent to ADDRESS:PORT ([Glob] UdpAdr and UdpPort).
// Ctrl-C ends it.
#include "UdpPeers.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stopped = 0;
void onSignal(int) { stopped = 1; }

int usage() {
    std::fprintf(stderr, "usage: udp-peers discovery PORT ADDRESS=MAC...\n       udp-peers barcodes ADDRESS PORT\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    const std::string mode = argv[1];
    std::string err;
    if (mode == "discovery") {
        std::vector<udppeers::Converter> converters;
        for (int i = 3; i < argc; ++i) {
            const std::string arg = argv[i];
            const size_t eq = arg.find('=');
            udppeers::Converter c;
            if (eq == std::string::npos || !udppeers::ParseMac(arg.substr(eq + 1), c.mac)) return usage();
            c.address = arg.substr(0, eq);
            converters.push_back(c);
        }
        udppeers::DiscoveryResponder r;
        if (converters.empty() || !r.start(converters, static_cast<uint16_t>(std::stoi(argv[2])), &err)) {
            std::fprintf(stderr, "udp-peers: %s\n", err.c_str());
            return 1;
        }
        std::printf("answering discovery on port %u\n", r.port());
        std::fflush(stdout);
        int seen = 0;
        while (!stopped) {
            if (r.waitQueries(seen + 1, 200)) std::printf("query %d answered\n", ++seen), std::fflush(stdout);
        }
        return 0;
    }
    if (mode == "barcodes" && argc == 4) {
        udppeers::BarcodeListener l;
        if (!l.start(argv[2], static_cast<uint16_t>(std::stoi(argv[3])), &err)) {
            std::fprintf(stderr, "udp-peers: %s\n", err.c_str());
            return 1;
        }
        size_t shown = 0;
        while (!stopped) {
            if (!l.waitDatagrams(shown + 1, 200)) continue;
            const auto all = l.datagrams();
            for (; shown < all.size(); ++shown) std::fwrite(all[shown].data(), 1, all[shown].size(), stdout);
            std::fflush(stdout);
        }
        return 0;
    }
    return usage();
}
