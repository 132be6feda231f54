// The program's entry: makes the main window (Form1) and runs the message loop. Pendulix sets
// the computer's clock from an Internet time server.
#include "app/Unit1.h"

#include "platform/Forms.h"
#include "platform/MessageLoop.h"
#include "platform/Startup.h"

#include <cstdio>
#include <exception>

int main() {
    // Before the toolkit starts, which loads code its environment names: with privileges
    // raised by the program file, that environment is another user's to choose. (The Linux
    // backend has already checked, and cleaned a root run's environment, before any library's
    // initialiser: platform/Startup.h.)
    if (const char* refusal = tk::RaisedPrivilegeRefusal()) {
        std::fputs(refusal, stderr);
        return 1;
    }
    using tk::Application;
    int status = 0;
    try {
        Application->Initialize();
        Application->SetTitle("Pendulix");
        // FormCreate decides whether the window shows (not in silent mode).
        Application->ShowMainForm = false;
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
        status = 1;
    }
    // Here, not among the statics at exit: the window and its components go while the loop
    // and the toolkit they use are still there, then the loop itself.
    if (status == 0)
        status = Application->ExitCode;
    Application->DestroyForms();
    Form1 = nullptr;
    tk::EndMessageLoop();
    return status;
}
