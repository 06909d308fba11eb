// Linking the library starts it with this program's own command line, as the
// host suite's programs are started; then the modules are used directly.
// Started with JRX_START_ON_LOAD=0 it finds the library not started and
// starts it itself. It links the dialogs' library beside the services.
#include "services/JRXLib.h"
#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/core/startup.h"
#include "services/db/query.h"
#include "ui/dialogs/Fr_Approve.h"
#include "ui/dialogs/Fr_Search.h"
#include "ui/dialogs/Fr_SimpleSearch.h"

#include <cstdio>

int main()
{
    if (qEnvironmentVariable("JRX_START_ON_LOAD") == QLatin1String("0")) {
        if (DmConfig)
            return 3;
        JRXLibStartup({"jrx_consumer", "12", "7", "shop01", "X"});
    }
    if (!DmConfig || !DM)
        return 1;
    std::printf("%s|%s|%s\n", qPrintable(DmConfig->DatabaseName), qPrintable(DmConfig->HeaderLine1),
                qPrintable(DmConfig->QCompanyConfig->fieldAsText("nameeng")));
    // The dialogs' own library is linked in: its one simple search is there,
    // not made before the first search.
    if (FrSimpleSearch)
        return 4;
    JRXLibClose();
    return DmConfig == nullptr ? 0 : 1;
}
