// A Qt plugin as any user could drop in: the moment its library is loaded it appends its kind
// (PENDULIX_MARKER_KIND, the plugin folder it was built for) to a marker file named by
// PENDULIX_MARKER, and when Qt asks it for its object as a generic plugin it ends the process
// with status 3. The marker shows that a program ran code chosen by its environment or by
// whoever could write beside it. Built once per plugin kind, each with that kind's interface
// name, so that Qt's loader for that folder takes it.
#include <QGenericPlugin>

#include <cstdio>
#include <cstdlib>

#ifndef PENDULIX_MARKER_IID
#define PENDULIX_MARKER_IID QGenericPluginFactoryInterface_iid
#endif
#ifndef PENDULIX_MARKER_KIND
#define PENDULIX_MARKER_KIND "generic"
#endif

namespace {

struct Marker {
    Marker() {
        const char* path = std::getenv("PENDULIX_MARKER");
        if (path == nullptr)
            return;
        if (std::FILE* file = std::fopen(path, "a")) {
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
