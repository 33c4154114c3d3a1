/*
 * Links the bridge and the recorder module to each other before either worker starts, so the first
 * messages already have their receivers. The destructor only removes the links; it does not stop
 * the two modules' workers.
 */
#include "setup_tool/link/module_wiring.h"

#include <cstdlib>
#include <iostream>

namespace hvx::setup {

module_wiring::module_wiring(app_module_bridge& bridge, dvr_interface& recorder)
    : bridge_(bridge), recorder_(recorder) {
    bridge_.attach(&recorder_);
    recorder_.attach(&bridge_);
    recorder_.attach(&recorder_);  // what it sends itself passes through its own queue
    bridge_.start_worker();
    recorder_.start_worker();
    // An empty value, or one starting with 0, leaves tracing off.
    if (const char* trace = std::getenv("HVX_TRACE"); trace && *trace && *trace != '0') {
        trace_ = std::make_unique<message_log>(&std::cerr, "message ");
        recorder_.attach(trace_.get());
        bridge_.attach(trace_.get());
        trace_->start_worker();
    }
}

module_wiring::~module_wiring() {
    recorder_.detach(&recorder_);
    recorder_.detach(&bridge_);
    bridge_.detach(&recorder_);
    // The subjects hold bare pointers, so the log must be detached before trace_ frees it.
    if (trace_) {
        recorder_.detach(trace_.get());
        bridge_.detach(trace_.get());
    }
}

}  // namespace hvx::setup
