/*
 * Holds the toys as constant rows, each pairing a build function with the ToyGroups member that
 * function fills. A row's group pointer is therefore meaningful only after its build has run on
 * the same ToyGroups. Callers walk the rows or look one up by name.
 */
#include "game/toy_table.h"

#include <array>

#include "engine/scene/engine.h"
#include "game/slime/slime_toy.h"
#include "game/toys/toy_scenes.h"
#include "shell/game_controller.h"

namespace game {

namespace {

void buildSlime(engine::Engine& e, ToyGroups& g) {
    SlimeToy slime = buildSlimeToy(e, nullptr);
    g.slimeObject = slime.slime;
    g.slimeScrollView = slime.scrollView;
}

void buildBubbles(engine::Engine& e, ToyGroups& g) {
    g.soapBubblesParent = &buildSoapBubbles(e, nullptr);
}

void buildWrap(engine::Engine& e, ToyGroups& g) {
    auto& group = e.CreateObject("WrapBubbles");
    // The sheet, its pop sounds and the reset button's canvas are siblings, so they need this
    // common parent to be shown and hidden as one.
    WrapToy wrap = buildBubbleWrap(e, &group);
    g.wrapBubblesParent = &group;
    g.resetWrapButton = wrap.resetButton;
}

void buildSoap(engine::Engine& e, ToyGroups& g) {
    g.soapCuttingParent = &buildSoapCutting(e, nullptr);
    g.soapCuttingParent->SetActive(false);  // the controller shows the slime first
}

using shell::GameController;

// Static storage keeps the returned span and Toy pointers valid for the whole run.
constexpr std::array kToys = {
    Toy{"slime", "Slime", "Slime", ToyIcon::Slime, buildSlime, &ToyGroups::slimeObject,
        &GameController::BackToSlime, false, false},
    Toy{"bubbles", "Bubbles", "Bubbles", ToyIcon::Bubbles, buildBubbles,
        &ToyGroups::soapBubblesParent, &GameController::SetSoapBubbles, false, true},
    Toy{"wrap", "Wrap", "Bubble wrap", ToyIcon::Wrap, buildWrap, &ToyGroups::wrapBubblesParent,
        &GameController::SetBubblePop, false, true},
    // The controller has no group for the soap: its switch only hides the other toys.
    Toy{"soap", "Soap", "Soap", ToyIcon::Soap, buildSoap, &ToyGroups::soapCuttingParent,
        &GameController::SetSoapCutting, true, true},
};

}  // namespace

std::span<const Toy> toyTable() {
    return kToys;
}

const Toy* findToy(std::string_view name) {
    // Compares characters, case included: "soap" finds the last row, "Soap" gives null.
    for (const Toy& t : kToys)
        if (name == t.name) return &t;
    return nullptr;
}

}  // namespace game
