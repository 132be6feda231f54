// The fake backend's sockets: the system's, except for connections to the servers a test
// scripts (Fake.h), which end as scripted through the loop's timers; and every attempt noted.
#include "platform/MessageLoop.h"
#include "platform/MonotonicClock.h"
#include "platform/Sockets.h"
#include "platform/bsd/Addresses.h"
#include "platform/fake/Fake.h"
#include "platform/fake/Loop.h"
#include "platform/posix/Connecting.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <netdb.h>
#include <stdexcept>

namespace tk {

namespace {

struct Server {
    TInetAddress address;
    std::uint16_t port;
    fake::ServerScript script;
};

// A connection to a scripted server, while its socket is open.
struct Scripted {
    fake::ServerScript script;
    unsigned serial = 0; // tells its timers from those of an earlier socket with that number
    std::string unread;
    bool peerClosed = false;
};

struct Tables {
    std::mutex namesMutex; // names are read by the lookup's worker thread
    std::map<std::string, std::vector<std::string>> names;
    std::vector<Server> servers;
    std::vector<fake::ConnectionAttempt> attempts;
    std::map<SocketHandle, std::size_t> attemptOf;
    std::map<SocketHandle, Scripted> scripted;
    unsigned nextSerial = 1;
};

Tables& TheTables() {
    static Tables tables;
    return tables;
}

const fake::ServerScript* ScriptFor(const TInetAddress& address, std::uint16_t port) {
    const fake::ServerScript* any = nullptr;
    for (const auto& server : TheTables().servers) {
        if (!(server.address == address))
            continue;
        if (server.port == port)
            return &server.script;
        if (server.port == 0)
            any = &server.script;
    }
    return any;
}

Scripted* Live(SocketHandle s, unsigned serial) {
    auto& scripted = TheTables().scripted;
    const auto it = scripted.find(s);
    return it != scripted.end() && it->second.serial == serial ? &it->second : nullptr;
}

// The scripted outcome, then what the server does at once after it; each step only while the
// program has not closed the socket in a handler before it.
void Conclude(SocketHandle s, unsigned serial) {
    Scripted* c = Live(s, serial);
    if (c == nullptr)
        return;
    const fake::ServerScript script = c->script;
    if (script.behaviour == fake::ServerBehaviour::Refuse) {
        fake::NotifySocket(s, SocketEvent::Connect, ECONNREFUSED);
        return;
    }
    fake::NotifySocket(s, SocketEvent::Connect, 0);
    if (script.behaviour == fake::ServerBehaviour::Silent)
        return;
    if (script.behaviour == fake::ServerBehaviour::Answer && !script.answer.empty()) {
        if ((c = Live(s, serial)) == nullptr)
            return;
        c->unread = script.answer;
        fake::NotifySocket(s, SocketEvent::Read, 0);
    }
    if ((c = Live(s, serial)) == nullptr)
        return;
    c->peerClosed = true;
    fake::NotifySocket(s, SocketEvent::Close, 0);
}

} // namespace

namespace fake {

void ScriptName(const std::string& name, const std::vector<std::string>& addresses) {
    auto& tables = TheTables();
    std::lock_guard lock(tables.namesMutex);
    tables.names[name] = addresses;
}

void ScriptServer(const std::string& address, std::uint16_t port, ServerScript script) {
    TInetAddress parsed;
    if (!ParseAddressLiteral(address, parsed))
        throw std::invalid_argument("ScriptServer: not an address: " + address);
    TheTables().servers.push_back({parsed, port, std::move(script)});
}

std::vector<ConnectionAttempt> ConnectionAttempts() {
    return TheTables().attempts;
}

void NoteConnected(SocketHandle s) {
    auto& tables = TheTables();
    if (const auto it = tables.attemptOf.find(s); it != tables.attemptOf.end())
        tables.attempts[it->second].connected = true;
}

void ResetScriptedSockets() {
    auto& tables = TheTables();
    {
        std::lock_guard lock(tables.namesMutex);
        tables.names.clear();
    }
    tables.servers.clear();
    tables.attempts.clear();
    tables.attemptOf.clear();
}

} // namespace fake

SocketHandle OpenTcpSocket(TAddressFamily family, int& error) {
    // A real socket even for a scripted server: its number is the system's, never reused while
    // open, and the loop leaves it alone as it never starts connecting.
    return posix::OpenTcpSocket(family, error);
}

int StartConnect(SocketHandle s, const TInetAddress& address, std::uint16_t port) {
    auto& tables = TheTables();
    tables.attemptOf[s] = tables.attempts.size();
    tables.attempts.push_back({AddressText(address), port, MonotonicClock::now(), false, {}});
    const fake::ServerScript* script = ScriptFor(address, port);
    if (script == nullptr)
        return posix::StartConnect(s, address, port);
    const unsigned serial = tables.nextSerial++;
    tables.scripted[s] = Scripted{*script, serial, {}, false};
    if (script->behaviour != fake::ServerBehaviour::Unreachable &&
        StartTimer(static_cast<unsigned>(script->delay.count()),
                   [s, serial] { Conclude(s, serial); }) == 0)
        return EAGAIN;
    return 0;
}

int Receive(SocketHandle s, char* buffer, int size, int& error) {
    auto& scripted = TheTables().scripted;
    const auto it = scripted.find(s);
    if (it == scripted.end())
        return posix::Receive(s, buffer, size, error);
    error = 0;
    std::string& unread = it->second.unread;
    if (unread.empty())
        return it->second.peerClosed ? 0 : -1;
    const std::size_t n = std::min(unread.size(), static_cast<std::size_t>(std::max(size, 0)));
    std::memcpy(buffer, unread.data(), n);
    unread.erase(0, n);
    return static_cast<int>(n);
}

int CloseSocket(SocketHandle s) {
    auto& tables = TheTables();
    if (const auto it = tables.attemptOf.find(s); it != tables.attemptOf.end()) {
        tables.attempts[it->second].closedAt = MonotonicClock::now();
        tables.attemptOf.erase(it);
    }
    tables.scripted.erase(s);
    return posix::CloseSocket(s);
}

int LookupHost(const std::string& host, std::vector<TInetAddress>& addresses) {
    std::vector<std::string> scripted;
    {
        auto& tables = TheTables();
        std::lock_guard lock(tables.namesMutex);
        const auto it = tables.names.find(host);
        if (it == tables.names.end())
            return SystemLookupHost(host, addresses);
        scripted = it->second;
    }
    std::vector<TInetAddress> found;
    for (const auto& text : scripted) {
        TInetAddress address;
        if (ParseAddressLiteral(text, address))
            found.push_back(address);
    }
    if (found.empty())
        return EAI_NONAME;
    addresses = std::move(found);
    return 0;
}

} // namespace tk
