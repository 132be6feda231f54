// Dial-up handling around a run.
#include "sync/Connection.h"

#include "platform/DialUp.h"
#include "platform/Dialogs.h"

using namespace tk;

bool IsConnected() {
    std::uint32_t flags = 0;
    // Only the returned answer is used; the flags argument is not read afterwards.
    return InternetGetConnectedState(flags, 0);
}

bool EnsureConnection(bool AutoConnect, std::uintptr_t window) {
    if (IsConnected())
        return true;
    // Mode 0 lets the system's dialling service involve the user. The forced unattended mode dials
    // the default connection without asking.
    return InternetAutodial(AutoConnect ? INTERNET_AUTODIAL_FORCE_UNATTENDED : 0, window);
}

void DisconnectIfWanted(bool AskDisconnect, bool AutoDisconnect) {
    // A question whose Yes could close nothing would only mislead.
    if (!(AskDisconnect || AutoDisconnect) || !InternetCanHangUp())
        return;
    // This starts at No, so with AutoDisconnect alone no box appears and the hang-up follows from
    // that setting.
    int answer = mrNo;
    if (AskDisconnect)
        answer = MessageDlg("Voulez-vous fermer la connexion à Internet ?",
                            TMsgDlgType::mtConfirmation, mbYes | mbNo);
    if (AutoDisconnect || answer == mrYes)
        InternetAutodialHangup(0);
}
