// Pendulix: sets the computer's clock from an Internet time server.
#include "app/Unit1.h"

#include "platform/Forms.h"
#include "platform/Startup.h"

#include <cstdio>
#include <exception>

int main() {
    // Before any library reads its environment: with privileges raised by the program file,
    // that environment is another user's to choose.
    if (const char* refusal = tk::RaisedPrivilegeRefusal()) {
        std::fputs(refusal, stderr);
        return 1;
    }
    using tk::Application;
    try {
        Application->Initialize();
        Application->SetTitle("Pendulix");
        // FormCreate decides whether the window shows (not in silent mode).
        Application->ShowMainForm = false;
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
        return 1;
    }
    return 0;
}
