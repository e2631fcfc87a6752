// The three entries the host calls, with C linkage; nothing else is exported.

#include "entry/Library.h"

#define ORVEX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Runs when the host loads the library.
__attribute__((constructor)) void onLoad() { orvex::library::load(); }

}  // namespace

ORVEX_EXPORT void DBSync(void* /*ignored*/, void* databaseHandle, void* /*ignored*/) {
    orvex::library::dbSync(static_cast<orvex::Connection*>(databaseHandle));
}

ORVEX_EXPORT void Ex_F_ProducaoAutomatizada(void* /*ignored*/, bool modal) {
    orvex::library::openStation(modal);
}

ORVEX_EXPORT void LibExit() { orvex::library::exit(); }
