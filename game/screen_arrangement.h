#pragma once

namespace engine {
class Engine;
}

namespace game {

class ScreenLayout;

// The game's screen in its two shapes, inside Engine::LoadScene once every part is built: the
// root "ScreenLayout" holds where each key and panel stands in portrait and in landscape.
//
// Portrait (the reference 1080 x 1920): the top bar, the toy, under it the slime's volume
// slider and marble key over its picker band, the picker's "Toys" tab, and the banner's strip
// at the foot; the menu and the mixer are tall panels between the banner and the top bar.
// Landscape (1920 x 1080, wider screens get more room at the sides): the top bar, the toy in
// the middle with the slime's picker as a column at the right, the volume slider and marble
// key under the slime, the "Toys" tab at the foot of the left side, the banner's strip along
// the foot; the menu and the mixer are wide panels in two columns, the picker's cards in a
// row at the middle of its sheet.
ScreenLayout& arrangeScreens(engine::Engine& engine);

}  // namespace game
