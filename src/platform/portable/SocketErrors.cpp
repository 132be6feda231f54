// The French descriptions of system socket errors, one table for every backend: a backend only
// says which kind its error number is.
#include "platform/Sockets.h"

namespace tk {

namespace {

// Gives the French description of a kind. Unknown, and any value outside the listed cases, falls
// through to nullptr, which SocketErrorText takes to mean there is no description.
const char* DescriptionOf(SocketErrorKind kind) {
    switch (kind) {
    case SocketErrorKind::Refused:
        return "Connexion refusée";
    case SocketErrorKind::Reset:
        return "Connexion réinitialisée par l'hôte distant";
    case SocketErrorKind::Aborted:
        return "Connexion interrompue";
    case SocketErrorKind::TimedOut:
        return "Délai de connexion dépassé";
    case SocketErrorKind::NetworkUnreachable:
        return "Réseau inaccessible";
    case SocketErrorKind::HostUnreachable:
        return "Hôte inaccessible";
    case SocketErrorKind::NetworkDown:
        return "Le réseau est hors service";
    case SocketErrorKind::NotASocket:
        return "Descripteur de socket incorrect";
    case SocketErrorKind::NotConnected:
        return "Le socket n'est pas connecté";
    case SocketErrorKind::AlreadyConnected:
        return "Le socket est déjà connecté";
    case SocketErrorKind::AddressNotAvailable:
        return "Adresse non disponible";
    case SocketErrorKind::Interrupted:
        return "Appel interrompu";
    case SocketErrorKind::InputOutput:
        return "Erreur d'entrée-sortie";
    case SocketErrorKind::NotInitialised:
        return "Windows Sockets n'a pas été initialisé";
    case SocketErrorKind::WouldBlock:
        return "L'opération bloquerait";
    case SocketErrorKind::InProgress:
        return "Une opération bloquante est en cours";
    case SocketErrorKind::Unknown:
        break;
    }
    return nullptr;
}

} // namespace

// Both branches keep the raw number, so the system code still appears in status lines and
// exceptions. For example, an error 42 whose kind is Refused gives "42: Connexion refusée". If its
// kind is Unknown, the result is "No. d'erreur inconnu 42".
std::string SocketErrorText(int error) {
    const char* description = DescriptionOf(SocketErrorKindOf(error));
    if (description == nullptr)
        return "No. d'erreur inconnu " + std::to_string(error);
    return std::to_string(error) + ": " + description;
}

} // namespace tk
