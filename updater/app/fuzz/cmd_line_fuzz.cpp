// The updater's command line, as the program receives it in one text. Any
// line parses (unknown switches are ignored) and the usage text can be shown.

#include "updater/app/kv_cmd_line.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_resource.h"
#include "updater/app/tests/updater_test_support.h"
#include "test_support/fuzz_check.h"

using namespace hvx::updater;
using namespace hvx::updater::testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ResourceModule module = TestModule();
    static CKvConfigInfo config;
    static CKvResource resource(&config, 0x0409, module);
    static const bool loaded = config.Load(&resource) == 0 || true;
    (void)loaded;

    SetForcedRomRevision(0);
    const CKvCmdLineProcessor line(&config, std::string(hvx::fuzz::as_text(data, size)));
    if (line.Help())
        line.UsageText(resource);
    SetForcedRomRevision(0);
    return 0;
}
