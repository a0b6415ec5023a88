/*
 * Fills the consent panel's labels from the game's name at start, and keeps the player's agreement
 * as a preference that ClosePanel writes and Start reads back.
 */
#include "language/gdpr.h"

#include "engine/prefs/prefs.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"

namespace language {

void GDPR::describeMethods(engine::MethodTable& t) {
    t.add("ClosePanel", &GDPR::ClosePanel);
    t.add("UpdateTexts", &GDPR::UpdateTexts);
}

void GDPR::describeReferences(engine::ReferenceTable& r) {
    r.add(&GDPR::titleText);
    r.add(&GDPR::consentText);
}

std::string GDPR::title(const std::string& name) {
    return name + " GDPR";
}

// The name goes in twice, each time followed by 's: "Slime Toys" gives "consent to Slime Toys's
// processing".
std::string GDPR::consent(const std::string& name) {
    return "I hereby consent to " + name +
           "'s processing of my personal data to personalize and improve the game and serving "
           "targeted advertisements in the game through advertising networks and their partners "
           "based on my personal preferences.\n\n\nBy clicking the OK button, I confirm that I "
           "have read and agreed with " +
           name + "'s Privacy Policy and I confirm that my age is greater than 13.";
}

void GDPR::Start() {
    // Agreed before: gone at the end of this frame. Only 1 counts as agreed.
    if (engine().prefs().GetInt(kPrefKey) == 1) engine().Destroy(object());
    UpdateTexts();
}

// Builds both texts afresh from gameName, so call it again after changing the name; an empty
// reference is skipped.
void GDPR::UpdateTexts() {
    if (titleText) titleText->text = title(gameName);
    if (consentText) consentText->text = consent(gameName);
}

void GDPR::ClosePanel() {
    // Must stay the value Start compares with, or the panel would stay up at the next start.
    engine().prefs().SetInt(kPrefKey, 1);
    engine().Destroy(object());
}

}  // namespace language
