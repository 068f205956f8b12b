#include "programicon.h"

// The resources live in a static library: register them before their first use.
static void RegisterFormResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(tavelin);
        return true;
    }();
    (void)registered;
}

namespace tavelin {

QIcon ProgramIcon()
{
    RegisterFormResources();
    return QIcon(QStringLiteral(":/tavelin.ico"));
}

} // namespace tavelin
