#pragma once
#include <cstdint>
#include <functional>

#include "engine/scene/component.h"

namespace engine {
class SceneObject;
}

namespace ads {

// Small behaviours that the scene's authors put on panels and buttons to tie them to the ad
// manager. Each reaches the ad manager through ADManager::_instance and does nothing when
// there is none.

// Hides its object 0.01 s after each activation when the game runs without ads.
class ADGGType : public engine::Behaviour<ADGGType> {
  public:
    static constexpr const char* kTypeName = "ADGGType";
    void OnEnable() override;
    static void describeMethods(engine::MethodTable& t);

  private:
    void iv();
};

// Asks for an interstitial each time its panel opens, from the ad manager's `startAdtime`-th
// opening of any such panel on.
class InertEnable : public engine::Behaviour<InertEnable> {
  public:
    static constexpr const char* kTypeName = "InertEnable";
    bool isdelay = false;
    static inline int32_t intime = 0;  // activations of every InertEnable in this run

    void OnEnable() override;
    static void describeMethods(engine::MethodTable& t);

  private:
    void iv();
};

// Asks for an interstitial each time its panel opens.
class showinad : public engine::Behaviour<showinad> {
  public:
    static constexpr const char* kTypeName = "showinad";
    void OnEnable() override;
};

// A loading cover that takes itself away two seconds after it starts.
class loadingEnable : public engine::Behaviour<loadingEnable> {
  public:
    static constexpr const char* kTypeName = "loadingEnable";
    void Start() override;
    static void describeMethods(engine::MethodTable& t);

  private:
    void dispear();
};

// Shows its object only in Chinese, with the loading panel the first time any of them starts
// in a run.
class guoneishow : public engine::Behaviour<guoneishow> {
  public:
    static constexpr const char* kTypeName = "guoneishow";
    engine::Ref<engine::SceneObject> loading;
    static inline bool hasshow = false;

    void Start() override;
    static void describeReferences(engine::ReferenceTable& r);
};

// The "More games" key: shown in a domestic build with more games that is not an application.
class MoreScript : public engine::Behaviour<MoreScript> {
  public:
    static constexpr const char* kTypeName = "MoreScript";
    void Start() override;
    void clickMore();
    static void describeMethods(engine::MethodTable& t);
};

// The "Privacy policy" key: shown in a domestic build.
class YszcScripte : public engine::Behaviour<YszcScripte> {
  public:
    static constexpr const char* kTypeName = "YszcScripte";
    void Start() override;
    void clickMore();
    static void describeMethods(engine::MethodTable& t);
};

// The daily game-center entry: its key shows until the player has entered today (by day of
// the month, stored under "vivo_gamecenter_day").
class VivoScript : public engine::Behaviour<VivoScript> {
  public:
    static constexpr const char* kTypeName = "VivoScript";
    engine::Ref<engine::SceneObject> gamecenterLayer;
    engine::Ref<engine::SceneObject> btn1;
    engine::Ref<engine::SceneObject> btn2;

    // Today's day of the month, local time. Tests set their own clock.
    static inline std::function<int()> dayOfMonth;

    void Start() override;
    void clickbtn();
    void open();
    static void describeMethods(engine::MethodTable& t);
    static void describeReferences(engine::ReferenceTable& r);

  private:
    void onEntered();
    int today() const;
};

}  // namespace ads
