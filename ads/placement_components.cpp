/*
 * Switches scene objects on and off and passes key presses and panel openings on to the ad
 * manager. The deciding values are read in Start or just after activation, so a flag that changes
 * later does not move an object already decided. VivoScript has the longest path: Start compares
 * the stored day with today, open asks the manager to enter, and onEntered, its callback, hides
 * the keys and stores the day.
 */
#include "ads/placement_components.h"

#include <ctime>
#include <string>

#include "ads/ad_manager.h"
#include "ads/shown_language.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"

namespace ads {

namespace {
constexpr const char* kGameCenterDay = "vivo_gamecenter_day";
}

// ------------------------------------------------------------------ ADGGType

void ADGGType::describeMethods(engine::MethodTable& t) {
    t.add("iv", &ADGGType::iv);
}

void ADGGType::OnEnable() {
    Invoke("iv", 0.01f);
}

void ADGGType::iv() {
    ADManager* ad = ADManager::_instance;
    // Without an ad manager the object stays visible.
    if (ad && ad->ggtype == 0) object().SetActive(false);
}

// ------------------------------------------------------------------ InertEnable

void InertEnable::describeMethods(engine::MethodTable& t) {
    t.add("iv", &InertEnable::iv);
}

void InertEnable::OnEnable() {
    // Counted before either route, and iv reads the shared counter when it runs, so a delayed call
    // also sees openings made during its delay.
    ++intime;
    if (isdelay)
        Invoke("iv", 0.01f);
    else
        iv();
}

void InertEnable::iv() {
    engine().log(object().name() + "==onenable" + std::to_string(intime));
    ADManager* ad = ADManager::_instance;
    // With a startAdtime of 3, the first two openings ask for nothing and the third and later ones
    // do.
    if (ad && intime >= ad->startAdtime) ad->showInsertFor(*this);
}

// ------------------------------------------------------------------ showinad

void showinad::OnEnable() {
    if (ADManager* ad = ADManager::_instance) ad->showInsertFor(*this);
}

// ------------------------------------------------------------------ loadingEnable

void loadingEnable::describeMethods(engine::MethodTable& t) {
    t.add("dispear", &loadingEnable::dispear);
}

void loadingEnable::Start() {
    Invoke("dispear", 2.0f);
}

void loadingEnable::dispear() {
    object().SetActive(false);
}

// ------------------------------------------------------------------ guoneishow

void guoneishow::Start() {
    if (shownLanguageType() == 1) {
        object().SetActive(true);
        // The flag is shared by all instances and set only when a loading panel exists, so an
        // instance without one does not use up the single showing.
        if (loading && !hasshow) {
            hasshow = true;
            loading->SetActive(true);
        }
    } else {
        object().SetActive(false);
        if (loading) loading->SetActive(false);
    }
}

void guoneishow::describeReferences(engine::ReferenceTable& r) {
    r.add(&guoneishow::loading);
}

// ------------------------------------------------------------------ MoreScript, YszcScripte

void MoreScript::describeMethods(engine::MethodTable& t) {
    t.add("clickMore", &MoreScript::clickMore);
}

void MoreScript::Start() {
    ADManager* ad = ADManager::_instance;
    if (!ad) return;
    // Any one of the three conditions hides the key; without an ad manager it is left as the scene
    // has it.
    if (!ad->isGuoNei || !ad->hasMore || ad->isApplication) object().SetActive(false);
}

void MoreScript::clickMore() {
    if (ADManager* ad = ADManager::_instance) ad->more();
}

void YszcScripte::describeMethods(engine::MethodTable& t) {
    t.add("clickMore", &YszcScripte::clickMore);
}

void YszcScripte::Start() {
    ADManager* ad = ADManager::_instance;
    if (ad && !ad->isGuoNei) object().SetActive(false);
}

void YszcScripte::clickMore() {
    if (ADManager* ad = ADManager::_instance) ad->yizc();
}

// ------------------------------------------------------------------ VivoScript

void VivoScript::describeMethods(engine::MethodTable& t) {
    t.add("clickbtn", &VivoScript::clickbtn);
    t.add("open", &VivoScript::open);
}

int VivoScript::today() const {
    if (dayOfMonth) return dayOfMonth();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_mday;
}

void VivoScript::Start() {
    int day = today();
    // The default 0 is no day of the month, so a player with nothing stored sees the key.
    int stored = engine().prefs().GetInt(kGameCenterDay, 0);
    engine().log("=======recourdday:" + std::to_string(stored));
    if (btn1) btn1->SetActive(day != stored);
}

void VivoScript::clickbtn() {
    if (gamecenterLayer) gamecenterLayer->SetActive(true);
}

void VivoScript::open() {
    if (ADManager* ad = ADManager::_instance)
        ad->enterVivoGameCenter(Callback<>::of(*this, &VivoScript::onEntered));
}

void VivoScript::onEntered() {
    engine().log(" == enter==");
    if (btn1) btn1->SetActive(false);
    if (btn2) btn2->SetActive(false);
    // The same text in every region.
    if (ADManager* ad = ADManager::_instance) ad->androidToast("恭喜获得奖励");
    // The day is read afresh, not kept from Start, so entering after midnight stores the new day.
    engine().prefs().SetInt(kGameCenterDay, today());
}

void VivoScript::describeReferences(engine::ReferenceTable& r) {
    r.add(&VivoScript::gamecenterLayer);
    r.add(&VivoScript::btn1);
    r.add(&VivoScript::btn2);
}

}  // namespace ads
