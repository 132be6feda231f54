// Shows one of the program's message boxes, as the Linux program draws it, with a given text:
// a program test compares the real program's box with it pixel for pixel, which shows the
// box's text without reading it out of the window.
// usage: pendulix_show_box error|information TEXT   ("\r" breaks a line, as in the program)
#include "platform/Dialogs.h"

#include <string>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const std::string kind = argv[1];
    tk::MessageDlg(argv[2],
                   kind == "error" ? tk::TMsgDlgType::mtError : tk::TMsgDlgType::mtInformation,
                   tk::mbOK);
    return 0;
}
