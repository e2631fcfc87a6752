/*
 * Builds the one shared instance on first use, once even if threads race.
 */
#include "common/LibraryGlobals.h"

namespace orvex {

LibraryGlobals& globals() {
    static LibraryGlobals g;
    return g;
}

}  // namespace orvex
