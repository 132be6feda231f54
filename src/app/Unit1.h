// The main window (TForm1, in the unit named Unit1): its layout, the settings, start-up, and
// the handlers its layout binds (Button1Click: the run).
#pragma once

#include "netclients/NMDayTim.h"
#include "netclients/NMTime.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "sync/Settings.h"

#include <string>

// The public server asked by both clients; it answers the Time and the Daytime protocols.
inline constexpr const char* DefaultTimeServer = "time.nist.gov";

// The seven settings (AutoConnect, AutoSynchro, ..., CorrigeDate) are the window's fields,
// inherited from TSettings, where their table is.
class TForm1 : public tk::TForm, public TSettings {
public:
    explicit TForm1(tk::TComponent* Owner);

    tk::TButton Button1;
    TNMTime NMTime1;
    TNMDayTime NMDayTime1;
    tk::TListBox ListBox1; // never shown: holds the activity log's lines
    bool ConnFailed = false;
    std::string ProgramDir; // ends with its separator

    void FormCreate(tk::TObject* Sender);
    void Button1Click(tk::TObject* Sender);
    void NMTime1ConnectionFailed(tk::TObject* Sender);

    // The settings as every run sees them (after the start-up rules).
    const TSettings& Settings() const { return *this; }

private:
    void ReadSettings();
};

extern TForm1* Form1;
