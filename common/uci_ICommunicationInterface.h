#pragma once
// Communication channels made from a connection text by a registered provider.
//
// Connection text: "provider=" + provider name, then further key=value pairs, all separated by
// ';'; blanks and line breaks are ignored ("provider=SERIAL_PORT; comport=3; baudrate=9600").
// The provider is handed the text without blanks and line breaks, one pair a line ("\n").
#include "common/ui_MyInterfacedObject.h"
#include "platform/AnsiCodec.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

// A channel is used by one thread at a time.
class ICommunicationInterface {
public:
    virtual ~ICommunicationInterface() = default;
    // The channel is open.
    virtual bool GetActive() const = 0;
    // Opens (true) or closes (false) the channel; GetActive tells whether opening worked.
    virtual void SetActive(bool value) = 0;
    // Sends the bytes as given.
    virtual void WriteStr(const AnsiString& text) = 0;
    // The bytes received since the previous read, without waiting; empty when none.
    virtual AnsiString ReadStr() = 0;
};

// Constructs a channel object from the processed connection text; may return an empty pointer.
using TCommProviderClass = std::function<std::shared_ptr<TMyInterfacedObject>(const AnsiString& connText)>;

// The process-wide list of providers; safe from any thread.
class TCommProviderList {
public:
    // A second registration of a name replaces the first.
    void Register(const AnsiString& name, TCommProviderClass cls);
    bool Unregister(const AnsiString& name);
    // Exact comparison of the name.
    bool Find(const AnsiString& name, TCommProviderClass& cls) const;

private:
    mutable std::mutex lock_;
    std::vector<std::pair<AnsiString, TCommProviderClass>> list_;
};

// The list, made on first use with the built-in provider "SERIAL_PORT" registered.
TCommProviderList& CommProviders();

bool FindCommProvider(const AnsiString& name, TCommProviderClass& cls);

// The value of a key in processed connection text (one key=value a line; the key compared
// without regard to letter case; the first match wins); empty when absent.
AnsiString CommConnValue(std::string_view connText, std::string_view key);

// True and the channel when the text names a registered provider whose object offers a channel.
bool CreateCommFromConnStr(const AnsiString& connStr, std::shared_ptr<ICommunicationInterface>& comm);
