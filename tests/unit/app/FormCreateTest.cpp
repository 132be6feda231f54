// The main window's start-up (TForm1::FormCreate): caption, settings read, the window shown or
// not, and the start-up run.
#include "support/ProgramFixture.h"

#include <algorithm>

using tk::fake::Journal;

namespace {

using FormCreateTest = ProgramFixture;

// Only whole journal lines match, never a line that merely contains the text.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The caption goes from the design name to the application title, and ProgramDir is the fixture's
// own folder with "/" added. AskDisconnect is the only setting on by default, and with no run
// nothing terminates the application.
TEST_F(FormCreateTest, WithoutSettingsTheWindowShowsAndNoRunStarts) {
    TForm1& form = CreateForm();
    EXPECT_EQ(form.Caption(), "Pendulix");
    EXPECT_EQ(form.ProgramDir, Dir().string() + "/");
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Form1 caption Form1", "Form1 caption Pendulix",
                                                 "Form1 shown"}));
    EXPECT_TRUE(form.AskDisconnect);
    EXPECT_FALSE(form.AutoConnect || form.AutoSynchro || form.AutoDisconnect || form.SilentMode ||
                 form.LogFile || form.CorrigeDate);
    EXPECT_FALSE(tk::Application->Terminated());
}

// This compares the whole Journal, not Steps, because the ProcessMessages between "Form1 shown"
// and the run is what proves the window was drawn first. The dial fails, so the run ends after one
// attempt and terminates the application.
TEST_F(FormCreateTest, AStartUpRunComesAfterTheWindowIsShownAndDrawn) {
    WriteSettings("[config]\r\nAutoSynchro=1\r\nAutoConnect=1\r\n");
    tk::fake::TheDialUp().connected = false;
    tk::fake::TheDialUp().dialSucceeds = false; // the run then ends at once
    CreateForm();
    const std::vector<std::string> expected{"Form1 caption Form1",
                                            "Form1 caption Pendulix",
                                            "Form1 shown",
                                            "ProcessMessages",
                                            "Button1 disabled",
                                            "InternetGetConnectedState(0)",
                                            "InternetAutodial(2, Form1)",
                                            "Button1 enabled"};
    EXPECT_EQ(Journal(), expected);
    EXPECT_TRUE(tk::Application->Terminated());
}

TEST_F(FormCreateTest, SilentModeRunsAtOnceWithTheWindowHidden) {
    // AutoSynchro=0 is written, yet the test expects it on: silent mode turns it on whatever the
    // file says. The window is hidden and never shown.
    WriteSettings("[config]\r\nSilentMode=1\r\nAutoSynchro=0\r\n");
    tk::fake::TheDialUp().connected = false;
    tk::fake::TheDialUp().dialSucceeds = false;
    TForm1& form = CreateForm();
    EXPECT_TRUE(form.AutoSynchro);
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(Contains(Journal(), "Form1 shown"));
    EXPECT_TRUE(Contains(Journal(), "Form1 hidden"));
    EXPECT_TRUE(Contains(Journal(), "Button1 disabled"));
}

// The three fields are the values expected after the start-up rules, not the raw values in the
// file.
struct SettingsCase {
    const char* name;
    const char* ini;
    bool askDisconnect;
    bool autoDisconnect;
    bool autoConnect;
};

// A failing row is named, not dumped as bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

// Worked rows: in AskingTurnsAutoDisconnectOff, AutoDisconnect=1 is read but comes out false
// because AskDisconnect keeps its default of on. In AnyNonZeroIntegerIsOn, "0x0" reads as zero, so
// AskDisconnect is off, and -1 counts as on. Values that are words, or numbers with trailing text,
// keep the default.
const SettingsCase settingsCases[] = {
    {"Defaults", "", true, false, false},
    {"AskingTurnsAutoDisconnectOff", "[config]\r\nAutoDisconnect=1\r\n", true, false, false},
    {"AutoDisconnectWithoutAsking", "[config]\r\nAskDisconnect=0\r\nAutoDisconnect=1\r\n", false,
     true, false},
    {"SectionNameInCapitals", "[CONFIG]\r\nAutoConnect=1\r\n", true, false, true},
    {"KeysOfAnotherSectionIgnored", "[other]\r\nAutoConnect=1\r\nAskDisconnect=0\r\n", true, false,
     false},
    {"WordsGiveTheDefault", "[config]\r\nAskDisconnect=no\r\nAutoConnect=yes\r\n", true, false,
     false},
    {"AnyNonZeroIntegerIsOn", "[config]\r\nAutoConnect=-1\r\nAskDisconnect=0x0\r\n", false, false,
     true},
    {"TrailingCharactersGiveTheDefault", "[config]\r\nAutoConnect=1 x\r\n", true, false, false},
};

class ReadSettingsTest : public ProgramFixture, public testing::WithParamInterface<SettingsCase> {};

TEST_P(ReadSettingsTest, ValuesAfterTheStartUpRules) {
    WriteSettings(GetParam().ini);
    TForm1& form = CreateForm();
    EXPECT_EQ(form.AskDisconnect, GetParam().askDisconnect);
    EXPECT_EQ(form.AutoDisconnect, GetParam().autoDisconnect);
    EXPECT_EQ(form.AutoConnect, GetParam().autoConnect);
}

// Each row's name becomes the test's name suffix, so names must stay letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, ReadSettingsTest, testing::ValuesIn(settingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each key turns on its own field and no other: a key paired with the wrong field in the
// settings table fails its row.
struct KeyCase {
    const char* name;
    const char* ini;
    // Fields not named in a row's initializer keep TSettings' own defaults. The AutoConnect row
    // therefore relies on those defaults matching the start-up defaults, such as AskDisconnect on.
    // Designated initializers must also follow TSettings' declaration order.
    TSettings expected; // after the start-up rules
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

// The SilentMode row also expects AutoSynchro, because silent mode turns it on.
const KeyCase keyCases[] = {
    {"AutoConnect", "AutoConnect=1", {.AutoConnect = true}},
    {"AutoSynchro", "AutoSynchro=1", {.AutoSynchro = true}},
    {"AskDisconnect", "AskDisconnect=0", {.AskDisconnect = false}},
    {"AutoDisconnect",
     "AskDisconnect=0\r\nAutoDisconnect=1",
     {.AskDisconnect = false, .AutoDisconnect = true}},
    {"SilentMode", "SilentMode=1", {.AutoSynchro = true, .SilentMode = true}},
    {"LogFile", "LogFile=1", {.LogFile = true}},
    {"CorrigeDate", "CorrigeDate=1", {.CorrigeDate = true}},
};

class SettingKeyTest : public ProgramFixture, public testing::WithParamInterface<KeyCase> {};

TEST_P(SettingKeyTest, TurnsOnItsOwnField) {
    // Each row's single key is wrapped in a [config] section with CRLF line ends.
    WriteSettings(std::string("[config]\r\n") + GetParam().ini + "\r\n");
    // A start-up run ends at once: no connection.
    tk::fake::TheDialUp().connected = false;
    // Rows that start a run, such as SilentMode, then end it at the first failed dial, so the form
    // can be inspected at once.
    tk::fake::TheDialUp().dialSucceeds = false;
    const TForm1& form = CreateForm();
    const TSettings& read = form.Settings();
    // EXPECT_TRUE on == is used because TSettings has no printer; the streamed fields show what
    // was actually read when a row fails.
    EXPECT_TRUE(read == GetParam().expected)
        << "AutoConnect " << read.AutoConnect << ", AutoSynchro " << read.AutoSynchro
        << ", AskDisconnect " << read.AskDisconnect << ", AutoDisconnect " << read.AutoDisconnect
        << ", SilentMode " << read.SilentMode << ", LogFile " << read.LogFile << ", CorrigeDate "
        << read.CorrigeDate;
}

INSTANTIATE_TEST_SUITE_P(Keys, SettingKeyTest, testing::ValuesIn(keyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The current folder holds a SilentMode file, and the program's folder holds a CorrigeDate one.
// Seeing only CorrigeDate proves the path comes from the program's location. The elsewhere folder
// sits inside Dir(), so TearDown removes it too.
TEST_F(FormCreateTest, TheSettingsFileBesideTheProgramIsReadNotTheCurrentDirectorys) {
    const auto elsewhere = Dir() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::ofstream(elsewhere / "Pendulix.ini") << "[config]\r\nSilentMode=1\r\n";
    WriteSettings("[config]\r\nCorrigeDate=1\r\n");
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere);
    TForm1& form = CreateForm();
    // The current folder is restored right after CreateForm, so later tests in this process run
    // from where they started.
    std::filesystem::current_path(saved);
    EXPECT_FALSE(form.SilentMode);
    EXPECT_TRUE(form.CorrigeDate);
}

// Checks the design-time properties on the tk objects; WindowTest checks what the qt widgets make
// of them.
TEST_F(FormCreateTest, TheLayoutOfTheWindow) {
    TForm1& form = CreateForm();
    EXPECT_EQ(form.ClientWidth, 379);
    EXPECT_EQ(form.ClientHeight, 85);
    EXPECT_EQ(form.BorderStyle, tk::TBorderStyle::bsSingle);
    EXPECT_EQ(form.BorderIcons, unsigned{tk::biSystemMenu | tk::biMinimize});
    EXPECT_EQ(form.Position, tk::TPosition::poScreenCenter);
    EXPECT_EQ(form.Button1.Caption, "Mets mon PC à l'heure !");
    EXPECT_EQ(form.Button1.Font.Name, "Arial");
    EXPECT_EQ(form.Button1.Font.Size, 14);
    EXPECT_FALSE(form.ListBox1.Visible);
    // 37 and 13 are the well-known Time and Daytime ports. Both clients are expected to ask the
    // same host.
    EXPECT_EQ(form.NMTime1.Port, 37);
    EXPECT_EQ(form.NMDayTime1.Port, 13);
    EXPECT_EQ(form.NMTime1.TimeOut, 5000);
    EXPECT_EQ(form.NMDayTime1.TimeOut, 5000);
    EXPECT_EQ(form.NMTime1.Host, form.NMDayTime1.Host);
}

} // namespace
