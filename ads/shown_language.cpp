/*
 * Answers which language is shown, through a replaceable query with the ad manager's region flag
 * as fallback.
 */
#include "ads/shown_language.h"

#include "ads/ad_manager.h"

namespace ads {

namespace {
int (*languageQuery)() = nullptr;
}

void setLanguageQuery(int (*query)()) {
    languageQuery = query;
}

int32_t shownLanguageType() {
    if (languageQuery) return languageQuery();
    ADManager* ad = ADManager::_instance;
    return ad && ad->isGuoNei ? 1 : 2;
}

}  // namespace ads
