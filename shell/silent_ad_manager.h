#pragma once
#include "engine/scene/component.h"

namespace shell {

// The ad component of an earlier version of the game, still referenced by the game controller.
// Its operations are empty on purpose: every real request goes through the ad manager.
class AdManager : public engine::Behaviour<AdManager> {
  public:
    static constexpr const char* kTypeName = "AdManager";
    void ShowInterstitial() {}
};

}  // namespace shell
