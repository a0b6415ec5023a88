/*
 * Fills the hooks through which the shell, mixer, language, ads, slime and tools code reach one
 * another. The lambdas capture nothing: they read the singletons and the game state at call time,
 * so linking may come before those objects exist.
 */
#include "game/subsystem_links.h"

#include <functional>
#include <utility>

#include "ads/ad_manager.h"
#include "ads/callback.h"
#include "ads/shown_language.h"
#include "language/language_manager.h"
#include "language/region.h"
#include "shell/ad_requests.h"
#include "shell/game_state.h"
#include "slime/raycaster.h"
#include "sound/ad_requests.h"
#include "sound/sound_container.h"
#include "tools/file_manager.h"

namespace game {

void linkSubsystems() {
    shell::showInsertFor = [](const engine::Component& owner, std::function<bool()> stillWanted) {
        if (ads::ADManager* ad = ads::ADManager::_instance)
            ad->showInsertFor(owner, std::move(stillWanted));
    };
    sound::showRewardedVideo = [](sound::SoundContainer& row) {
        // With no ad manager the request is dropped, and RewardStep is not called from here.
        if (ads::ADManager* ad = ads::ADManager::_instance)
            ad->showVideo(ads::Callback<>::of(row, &sound::SoundContainer::RewardStep),
                          ads::Callback<>());
    };
    language::homeRegion = [] {
        const ads::ADManager* ad = ads::ADManager::_instance;
        // A missing manager answers false, the same as a manager whose isGuoNei is false.
        return ad && ad->isGuoNei;
    };
    ads::setLanguageQuery(&language::LanguageManager::getLanguageType);
    slime::menuIsOpen = [] { return shell::gameState == shell::GameState::MENU; };
    tools::textsSwitchOn = [] {
        const language::LanguageManager* m = language::LanguageManager::_instance;
        return m && m->printTextArrr;
    };
}

}  // namespace game
