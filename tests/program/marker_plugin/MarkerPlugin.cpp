// A Qt plugin as any user could drop in: the moment its library is loaded it writes a marker
// file (named by PENDULIX_MARKER), and when Qt asks it for its object it ends the process
// with status 3. The marker shows that a program ran code chosen by its environment.
#include <QGenericPlugin>

#include <cstdio>
#include <cstdlib>

namespace {

struct Marker {
    Marker() {
        const char* path = std::getenv("PENDULIX_MARKER");
        if (path == nullptr)
            return;
        if (std::FILE* file = std::fopen(path, "w")) {
            std::fputs("loaded\n", file);
            std::fclose(file);
        }
    }
};
const Marker marker;

} // namespace

class MarkerPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "MarkerPlugin.json")

public:
    QObject* create(const QString&, const QString&) override { std::_Exit(3); }
};

#include "MarkerPlugin.moc"
