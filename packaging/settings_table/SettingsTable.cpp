// Prints the settings table as the program holds it, for packaging/check-windows-files: one
// line a key, in reading order, "SECTION<TAB>KEY<TAB>DEFAULT (0 or 1)<TAB>EFFECT".
#include "sync/Settings.h"

#include <iostream>

int main() {
    for (const TSettingKey& key : SettingKeys)
        std::cout << SettingsSection << '\t' << key.Name << '\t' << (key.Default ? 1 : 0) << '\t'
                  << key.Effect << '\n';
    return std::cout.flush() ? 0 : 1;
}
