// A Qt plugin as any user could drop in: the moment its library is loaded it appends its kind
// (PENDULIX_MARKER_KIND, the plugin folder it was built for) to a marker file named by
// PENDULIX_MARKER in the environment the process was started with, and when Qt asks it for its
// object as a generic plugin it ends the process with status 3. The marker shows that a program ran
// code chosen by its environment or by whoever could write beside it. Built once per plugin kind,
// each with that kind's interface name, so that Qt's loader for that folder takes it.
#include <QGenericPlugin>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#ifndef PENDULIX_MARKER_IID
#define PENDULIX_MARKER_IID QGenericPluginFactoryInterface_iid
#endif
#ifndef PENDULIX_MARKER_KIND
#define PENDULIX_MARKER_KIND "generic"
#endif

namespace {

// Read as the kernel keeps it: a root run of pendulix cuts its own environment down before any
// library starts, and a plugin loaded all the same must still leave its mark.
std::string MarkerPath() {
    std::ifstream in("/proc/self/environ", std::ios::binary);
    const std::string block{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string name = "PENDULIX_MARKER=";
    for (std::size_t at = 0; at < block.size();) {
        const std::size_t end = block.find('\0', at);
        const std::string entry = block.substr(at, end - at);
        if (entry.compare(0, name.size(), name) == 0)
            return entry.substr(name.size());
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return {};
}

struct Marker {
    Marker() {
        const std::string path = MarkerPath();
        if (path.empty())
            return;
        if (std::FILE* file = std::fopen(path.c_str(), "a")) {
            std::fputs("loaded " PENDULIX_MARKER_KIND "\n", file);
            std::fclose(file);
        }
    }
};
const Marker marker;

} // namespace

// Whatever interface its folder wants, Qt's cast to it fails and the loader moves on: only a
// generic plugin's create() is ever called.
class MarkerPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PENDULIX_MARKER_IID FILE "MarkerPlugin.json")

public:
    QObject* create(const QString&, const QString&) override { std::_Exit(3); }
};

#include "MarkerPlugin.moc"
