// The main window (TForm1): layout, settings and start-up.
#include "app/Unit1.h"

#include "platform/IniFiles.h"
#include "platform/SysUtils.h"
#include "sync/ActivityLog.h"
#include "sync/SyncRun.h"

using namespace tk;

// Set by Application->CreateForm in main and reset to nullptr there after DestroyForms, so it is
// valid only while the message loop runs.
TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner)
    : TForm(Owner), Button1(this, this), NMTime1(this), NMDayTime1(this), ListBox1(this, this) {
    Name = "Form1";
    Left = 305; // stored, but the window is centred when shown
    Top = 297;
    ClientWidth = 379;
    ClientHeight = 85;
    BorderStyle = TBorderStyle::bsSingle;
    BorderIcons = biSystemMenu | biMinimize;
    Position = TPosition::poScreenCenter;
    Font = {"MS Sans Serif", 8};
    SetCaption("Form1");
    // FormCreate runs from this event rather than here, once the window exists, because it reads
    // the settings and may start a run straight away.
    OnCreate = [this](TObject* sender) { FormCreate(sender); };

    Button1.Name = "Button1";
    Button1.Left = 16;
    Button1.Top = 16;
    Button1.Width = 345;
    Button1.Height = 49;
    Button1.Caption = "Mets mon PC à l'heure !";
    Button1.Font = {"Arial", 14};
    Button1.ParentFont = false;
    Button1.TabOrder = 0;
    Button1.OnClick = [this](TObject* sender) { Button1Click(sender); };

    // Both clients ask the same server; only the port differs.
    auto placeClient = [this](TPowersock& client, const char* name, std::int32_t port) {
        client.Name = name;
        client.Host = DefaultTimeServer;
        client.Port = port;
        // In milliseconds; each wait of a query is cut to this, and never past QueryBound (20 s)
        // from the query's start.
        client.TimeOut = 5000;
        client.ReportLevel = 0;
        // Both clients share one handler, so a failure from either sets the same ConnFailed flag.
        client.OnConnectionFailed = [this](TObject* sender) { NMTime1ConnectionFailed(sender); };
    };
    // Port 37 is the Time protocol and 13 is Daytime; both go to DefaultTimeServer.
    placeClient(NMTime1, "NMTime1", 37);
    placeClient(NMDayTime1, "NMDayTime1", 13);

    ListBox1.Name = "ListBox1";
    ListBox1.Left = 200;
    ListBox1.Top = 8;
    ListBox1.Width = 121;
    ListBox1.Height = 50;
    ListBox1.ItemHeight = 13;
    ListBox1.TabOrder = 1;
    ListBox1.Visible = false;
}

void TForm1::FormCreate(TObject* /*Sender*/) {
    ProgramDir = ExtractFilePath(Application->ExeName());
    SetCaption(Application->Title());
    // Must come before LoadActivityLog and SetVisible, which use LogFile and SilentMode from the
    // settings.
    ReadSettings();
    LoadActivityLog(ListBox1.Items, ProgramDir, LogFile, SilentMode);
    SetVisible(!SilentMode);
    // A visible window is drawn before a start-up run begins.
    Application->ProcessMessages();
    // The start-up rules change the fields after reading, so every run's Settings() sees the
    // adjusted values; a silent start always syncs.
    if (SilentMode)
        AutoSynchro = true;
    if (AskDisconnect)
        AutoDisconnect = false;
    if (AutoSynchro)
        Button1Click(this);
}

void TForm1::ReadSettings() {
    const TIniFile ini(SettingsFileName(ProgramDir));
    const std::string section(SettingsSection);
    // Each key names a TSettings member through a member pointer; a missing key reads as its
    // Default (1 or 0).
    for (const TSettingKey& key : SettingKeys)
        this->*key.Member =
            SettingValue(ini.ReadInteger(section, std::string(key.Name), key.Default ? 1 : 0));
}

void TForm1::Button1Click(TObject* /*Sender*/) {
    // A fresh run each click, built from the settings as they stand now.
    TSyncRun run{.Button1 = Button1,
                 .NMTime1 = NMTime1,
                 .NMDayTime1 = NMDayTime1,
                 .ConnFailed = ConnFailed,
                 .Settings = Settings(),
                 .Window = Handle(),
                 .LogLines = ListBox1.Items,
                 .ProgramDir = ProgramDir};
    run.Execute();
}

// No client fires OnConnectionFailed, so a run never finds ConnFailed set.
void TForm1::NMTime1ConnectionFailed(TObject* /*Sender*/) {
    ConnFailed = true;
}
