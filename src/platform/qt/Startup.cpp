// The start-up guard on Linux, run before any library's start-up code: no file capability,
// set-user-ID or set-group-ID start, and a root run's environment cut down to an allowlist.
#include "platform/Startup.h"
#include "platform/qt/RootEnvironment.h"

#include <sys/auxv.h>
#include <unistd.h>

namespace tk {

namespace {

const char kRefusal[] =
    "pendulix : refus de démarrer. Ce programme ne doit recevoir ni capacité ni bit "
    "set-user-ID ou set-group-ID : retirez-les de son fichier.\n"
    "Pour changer l'heure, Pendulix demande au service d'heure du système "
    "(systemd-timedated), qui réclame le mot de passe d'un administrateur ; sans "
    "systemd, lancez-le avec « sudo pendulix ».\n";

// main is too late for both checks: every shared library's initialiser (Qt's, GLib's, the C
// library's own) has run by then, and some read their variables there. The dynamic loader
// calls the program's .preinit_array before any of them; only the loader itself has read the
// environment before (its LD_* variables, which it ignores in a raised start and which sudo
// and su drop). The C library does not know its environ yet: the array the loader hands over,
// which becomes environ, is edited in place, and only system calls are used.
void BeforeAnyLibrary(int, char**, char** env) {
    // AT_SECURE is the kernel's own verdict, whatever raised the privileges; ld.so trusts it,
    // Qt and the libraries under it do not.
    if (::getauxval(AT_SECURE) != 0) {
        const ssize_t written = ::write(STDERR_FILENO, kRefusal, sizeof kRefusal - 1);
        static_cast<void>(written); // nothing more to do if stderr is gone
        ::_exit(1);
    }
    // A root run started with the user's environment kept (sudo -E, env_keep, su without
    // '-') must not take bus addresses, plugin or library settings from it.
    if (::geteuid() == 0 && env != nullptr)
        qt::KeepRootEnvironment(env);
}

[[gnu::section(".preinit_array"),
  gnu::used]] void (*const beforeAnyLibrary)(int, char**, char**) = BeforeAnyLibrary;

} // namespace

// Already checked before any library started (above); this keeps the portable contract.
const char* RaisedPrivilegeRefusal() {
    return ::getauxval(AT_SECURE) == 0 ? nullptr : kRefusal;
}

} // namespace tk
