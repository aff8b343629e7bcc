// zentro-host video URL [--user U] [--password P] [--frames N] [--seconds N] [--out DIR]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

namespace {

using NativeVideoProxy::ImageCallback;
using NativeVideoProxy::IVideoProxyClass;
using NativeVideoProxy::JSLogCallback;

// The host's own decoder: it links nothing of the library.
std::optional<std::string> DecodeBase64(std::u16string_view text) {
    const auto value = [](char16_t c) -> int {
        if (c >= u'A' && c <= u'Z') return c - u'A';
        if (c >= u'a' && c <= u'z') return c - u'a' + 26;
        if (c >= u'0' && c <= u'9') return c - u'0' + 52;
        if (c == u'+') return 62;
        if (c == u'/') return 63;
        return -1;
    };
    if (text.size() % 4 != 0) return std::nullopt;
    while (!text.empty() && text.back() == u'=') text.remove_suffix(1);
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned group = 0;
    int bits = 0;
    for (const char16_t c : text) {
        const int v = value(c);
        if (v < 0) return std::nullopt;
        group = (group << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return out;
}

template <class I>
struct Released {
    I* p;
    ~Released() {
        if (p) p->Release();
    }
};

}  // namespace

int VideoCommand(Host& host, const std::vector<std::string>& words) {
    Arguments args;
    if (!ParseArguments(words, {"user", "password", "frames", "seconds", "out"}, args) ||
        args.positional.size() != 1)
        return kUsageError;
    long frames = 10, seconds = 10;
    if (const auto* f = args.Option("frames"); f && !ParseCount(*f, frames)) return kUsageError;
    if (const auto* s = args.Option("seconds"); s && !ParseCount(*s, seconds)) return kUsageError;
    const std::string* out = args.Option("out");
    if (out) {
        std::error_code error;
        std::filesystem::create_directories(*out, error);
        if (error) {
            std::fprintf(stderr, "cannot create %s: %s\n", out->c_str(), error.message().c_str());
            return 1;
        }
    }

    const Released<IVideoProxyClass> proxy{host.Activate<IVideoProxyClass>(u"NativeVideoProxy.VideoProxy")};
    if (!proxy.p) return kClassNotAvailable;

    // Both callbacks run on this (the user-interface) thread, also after this function has
    // returned (the host runs what is still posted), so they share their state by value.
    struct State {
        long pictures = 0;
        bool stopped = false;
    };
    const auto state = std::make_shared<State>();
    const Released<JSLogCallback> log{new Delegate<JSLogCallback, HSTRING>([state](HSTRING line) {
        if (!state->stopped) PrintLine({"log", Field(View(line))});
        return S_OK;
    })};
    const std::optional<std::string> dir = out ? std::optional(*out) : std::nullopt;
    Host* const app = &host;
    const Released<ImageCallback> image{
        new Delegate<ImageCallback, HSTRING>([state, dir, frames, app](HSTRING text) {
            if (state->stopped) return S_OK;
            const auto bytes = DecodeBase64(View(text));
            if (!bytes) {
                PrintLine({"log", "picture is not Base64"});
                return S_OK;
            }
            const long n = ++state->pictures;
            PrintLine({"picture", std::to_string(bytes->size())});
            if (dir) {
                char name[32];
                std::snprintf(name, sizeof name, "%06ld.jpg", n);
                std::ofstream(std::filesystem::path(*dir) / name, std::ios::binary) << *bytes;
            }
            if (n >= frames) {
                state->stopped = true;
                app->Quit();
            }
            return S_OK;
        })};

    const auto option = [&](const char* name) {
        return FromUtf8(args.Option(name) ? *args.Option(name) : "");
    };
    HSTRING url = MakeString(FromUtf8(args.positional[0]));
    HSTRING user = MakeString(option("user"));
    HSTRING password = MakeString(option("password"));
    HRESULT hr = proxy.p->SetLogCallback(log.p);
    if (!Failed(hr)) hr = proxy.p->StartStream(url, user, password, false, image.p);
    for (HSTRING s : {url, user, password}) Library().deleteString(s);
    if (Failed(hr)) {
        std::fprintf(stderr, "error\t0x%08X\n", static_cast<unsigned>(hr));
        return 1;
    }
    host.RunUiLoop(std::chrono::seconds(seconds));
    proxy.p->StopStream();
    state->stopped = true;
    return 0;
}

}  // namespace host
