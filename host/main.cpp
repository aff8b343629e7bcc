// zentro-host: loads the library the way the app does and prints one line per event.
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

void PrintUsage() {
    std::fputs(
        "usage: zentro-host search [--seconds N]\n"
        "       zentro-host video URL [--user U] [--password P] [--frames N] [--seconds N] [--out DIR]\n"
        "       zentro-host locale [--culture NAME] OPERATION [OPTIONS_JSON]\n",
        stderr);
}

const std::string* Arguments::Option(std::string_view name) const {
    for (const auto& [key, value] : options)
        if (key == name) return &value;
    return nullptr;
}

bool ParseArguments(const std::vector<std::string>& words, std::initializer_list<std::string_view> known,
                    Arguments& out) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.size() > 2 && word.starts_with("--")) {
            const std::string name = word.substr(2);
            bool isKnown = false;
            for (const auto k : known) isKnown = isKnown || k == name;
            if (!isKnown || i + 1 == words.size()) return false;
            out.options.emplace_back(name, words[++i]);
        } else {
            out.positional.push_back(word);
        }
    }
    return true;
}

bool ParseCount(const std::string& text, long& out) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stol(text);
    return out > 0;
}

}  // namespace host

int main(int argc, char** argv) {
    using namespace host;
    if (argc < 2) {
        PrintUsage();
        return kUsageError;
    }
    const std::string command = argv[1];
    const std::vector<std::string> words(argv + 2, argv + argc);
    int (*run)(Host&, const std::vector<std::string>&) = nullptr;
    if (command == "search")
        run = &SearchCommand;
    else if (command == "video")
        run = &VideoCommand;
    else if (command == "locale")
        run = &LocaleCommand;
    if (!run) {
        PrintUsage();
        return kUsageError;
    }
    Host app;
    const int status = run(app, words);
    if (status == kUsageError) PrintUsage();
    return status;
}
