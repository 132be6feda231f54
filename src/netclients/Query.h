// The one query both protocol clients make, and its failures: resolve the server, connect,
// wait for the answer, take it, disconnect; when the server's name has several addresses, the
// next one is tried where one fails. It drives the socket component through its operations;
// only the rule that says when an answer is whole differs between the protocols.
#pragma once

#include "platform/Psock.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace netclients {

inline constexpr const char* AlreadyConnectedText = "Déjà connecté";
inline constexpr const char* NoRemoteAddressText = "Adresse distante nulle";
inline constexpr const char* ConnectTimeoutText = "La connexion a dépassé le temps imparti";
inline constexpr const char* NoAnswerText = "Le serveur n'a pas répondu dans le temps imparti";
inline constexpr const char* BadAnswerText = "Réponse incorrecte du serveur de temps";

// The kinds (Exception::Kind) of the query's own failures.
inline constexpr const char* ConnectTimeoutKind = "délai de connexion dépassé";
inline constexpr const char* NoAnswerKind = "pas de réponse";
inline constexpr const char* BadAnswerKind = "réponse incorrecte";

// The longest answer a query takes.
inline constexpr std::size_t MaxAnswerBytes = 65535;
// A query gives up after this many addresses that connected but gave no usable answer, and
// never lasts longer than QueryBound in all.
inline constexpr int MaxUnansweredAddresses = 3;
inline constexpr auto QueryBound = std::chrono::seconds{20};

enum class TAnswerRule {
    // Four bytes: whole as soon as four have arrived; fewer before the server closes (or the
    // wait's end), or more in one piece, is a bad answer.
    TimeCount,
    // Text: whole when the server closes; at the wait's end, whatever has arrived.
    DaytimeText,
};

// One complete query on `socket` (Host, Port, TimeOut as set). Each wait lasts at most TimeOut
// ms, counted afresh for the name lookup, each connection phase and each answer, and never past
// QueryBound from the query's start. The addresses are tried in the socket's order: several
// connection attempts at once (TPowersock::StartConnection); an address that connects and then
// gives no usable answer (silence, a close without a whole answer, an answer the rule refuses)
// is given up and the remaining ones tried, up to MaxUnansweredAddresses such addresses. On
// success the socket's AnsweredAddress is the address that answered. Raises the failure of the
// last address tried:
// tk::ESockError "Déjà connecté", "Adresse distante nulle" (after at most one retry that
// OnInvalidHost asks for), the lookup's time-out;
// tk::Exception "La connexion a dépassé le temps imparti" (no address connected in time; the
// attempts are abandoned first; SystemCode: the last attempt's error, if one failed),
// "Le serveur n'a pas répondu dans le temps imparti" (not one byte in time), "Réponse incorrecte
// du serveur de temps" (an answer the rule refuses, or more than MaxAnswerBytes).
std::string QueryServer(tk::TPowersock& socket, TAnswerRule rule);

} // namespace netclients
