// The start-up guard on Linux: no file capability, set-user-ID or set-group-ID start.
#include "platform/Startup.h"

#include <sys/auxv.h>

namespace tk {

// AT_SECURE is the kernel's own verdict, whatever raised the privileges; ld.so trusts it, Qt
// and the libraries under it do not, so the program stops before any of them starts.
const char* RaisedPrivilegeRefusal() {
    if (::getauxval(AT_SECURE) == 0)
        return nullptr;
    return "pendulix : refus de démarrer. Ce programme ne doit recevoir ni capacité ni bit "
           "set-user-ID ou set-group-ID : retirez-les de son fichier.\n"
           "Pour changer l'heure, Pendulix demande au service d'heure du système "
           "(systemd-timedated), qui réclame le mot de passe d'un administrateur ; sans "
           "systemd, lancez-le avec « sudo pendulix ».\n";
}

} // namespace tk
