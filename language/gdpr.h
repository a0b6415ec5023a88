#pragma once
#include <string>

#include "engine/scene/component.h"

namespace engine {
class Text;
}

namespace language {

// The consent panel: asks the player once to agree to personalised advertising and the
// privacy policy. Pressing OK (ClosePanel) stores "GDPR" = 1, after which the panel removes
// itself at every start. Its texts are English only; nothing translates them.
class GDPR : public engine::Behaviour<GDPR> {
  public:
    static constexpr const char* kTypeName = "GDPR";
    static constexpr const char* kPrefKey = "GDPR";

    std::string gameName;                   // the game's display name
    engine::Ref<engine::Text> titleText;    // may be empty
    engine::Ref<engine::Text> consentText;  // may be empty

    void Start() override;
    void ClosePanel();
    void UpdateTexts();
    static void describeMethods(engine::MethodTable& t);
    static void describeReferences(engine::ReferenceTable& r);

    // The texts as UpdateTexts writes them.
    static std::string title(const std::string& gameName);
    static std::string consent(const std::string& gameName);
};

}  // namespace language
