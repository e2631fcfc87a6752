/*
 * Accepts a language number only within the name list, so with three names 0 and 4 are refused.
 */
#include "common/LanguageDispatcher.h"

namespace orvex {

bool TsiLangDispatcher::setActiveLanguage(int language) {
    if (language < 1 || language > NumOfLanguages()) return false;
    active_ = language;
    return true;
}

}  // namespace orvex
