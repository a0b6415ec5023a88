/*
 * Maps the ad manager's region flag to a language number.
 */
#include "ads/language_seam.h"

#include "ads/ad_manager.h"

namespace ads {

int32_t shownLanguageType() {
    ADManager* ad = ADManager::_instance;
    return ad && ad->isGuoNei ? 1 : 2;
}

}  // namespace ads
