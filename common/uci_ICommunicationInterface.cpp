/*
 * Turns a connection text into a channel object. CreateCommFromConnStr brings the text into one
 * pair a line, reads the provider's name from it, copies that provider's factory out of the
 * process-wide list and asks the object made for its channel interface. The list locks itself for
 * each operation, but factories run outside the lock.
 */
#include "common/uci_ICommunicationInterface.h"

#include "common/uSerialPortComm.h"

void TCommProviderList::Register(const AnsiString& name, TCommProviderClass cls) {
    std::lock_guard<std::mutex> g(lock_);
    for (auto& entry : list_) {
        if (entry.first == name) {
            entry.second = std::move(cls);
            return;
        }
    }
    list_.emplace_back(name, std::move(cls));
}

bool TCommProviderList::Unregister(const AnsiString& name) {
    std::lock_guard<std::mutex> g(lock_);
    for (auto it = list_.begin(); it != list_.end(); ++it) {
        if (it->first == name) {
            list_.erase(it);
            return true;
        }
    }
    return false;
}

bool TCommProviderList::Find(const AnsiString& name, TCommProviderClass& cls) const {
    std::lock_guard<std::mutex> g(lock_);
    for (const auto& entry : list_) {
        if (entry.first == name) {
            // Copied under the lock, so the caller can run the factory even if the name is
            // replaced or unregistered meanwhile.
            cls = entry.second;
            return true;
        }
    }
    return false;
}

TCommProviderList& CommProviders() {
    static TCommProviderList list;
    static std::once_flag builtIn;
    // The list is passed in because a call to CommProviders() from inside call_once would wait for
    // itself.
    std::call_once(builtIn, [] { RegisterSerialPortProvider(list); });
    return list;
}

bool FindCommProvider(const AnsiString& name, TCommProviderClass& cls) { return CommProviders().Find(name, cls); }

AnsiString CommConnValue(std::string_view connText, std::string_view key) {
    size_t pos = 0;
    while (pos <= connText.size()) {
        size_t end = connText.find('\n', pos);
        if (end == std::string_view::npos) end = connText.size();
        std::string_view line = connText.substr(pos, end - pos);
        // The first '=' ends the key, so a value may itself contain '='.
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos && plat::AnsiSameText(line.substr(0, eq), key))
            return AnsiString(line.substr(eq + 1));
        pos = end + 1;
    }
    return {};
}

bool CreateCommFromConnStr(const AnsiString& connStr, std::shared_ptr<ICommunicationInterface>& comm) {
    // Cleared first, so each failure below leaves the caller without a stale channel.
    comm.reset();
    AnsiString text;
    text.reserve(connStr.size());
    for (char c : connStr) {
        // Blanks go everywhere, inside values too: "a=x y; b=1" becomes the lines "a=xy" and
        // "b=1".
        if (c == '\r' || c == '\n' || c == ' ') continue;
        text += c == ';' ? '\n' : c;
    }
    const AnsiString provider = CommConnValue(text, "provider");
    if (provider.empty()) return false;
    TCommProviderClass cls;
    if (!FindCommProvider(provider, cls) || !cls) return false;
    std::shared_ptr<TMyInterfacedObject> obj = cls(text);
    if (!obj) return false;
    return obj->QueryInterface(comm);
}
