#pragma once
// How the tool connects its two modules: the bridge talks to the recorder
// module only; the recorder module talks to both, itself included. Workers are
// started on wiring. With HVX_TRACE set, a log watching both subjects prints
// every message on stderr. Destroying the wiring detaches everything; the
// owner then destroys the modules (recorder module first).

#include "setup_tool/link/app_module_bridge.h"
#include "setup_tool/link/dvr_interface.h"
#include "setup_tool/link/message_log.h"

#include <memory>

namespace hvx::setup {

class module_wiring {
public:
    module_wiring(app_module_bridge& bridge, dvr_interface& recorder);
    ~module_wiring();
    module_wiring(const module_wiring&) = delete;
    module_wiring& operator=(const module_wiring&) = delete;

private:
    app_module_bridge& bridge_;
    dvr_interface& recorder_;
    std::unique_ptr<message_log> trace_;
};

}  // namespace hvx::setup
