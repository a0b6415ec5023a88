#pragma once
#include "engine/render/texture.h"

namespace game {

// The shell's pictures, drawn by code. Panels and buttons are light grey-to-white so that an
// Image's colour tints them; they are meant to be drawn Sliced (their border keeps the rounded
// corners at their pixel size). Icons are white on clear, tinted the same way.

// A rounded panel, corner radius `radius` pixels (canvas units). Top: only the top corners
// are round, for a panel standing on the screen's bottom edge; Bottom: for one hanging from
// its top edge.
enum class Corners { All, Top, Bottom };
engine::SpriteRef makePanelSprite(int radius, Corners corners = Corners::All);
// A raised button: a rounded plate with a lighter top and a darker lip below.
engine::SpriteRef makeButtonSprite();

enum class ShellIcon { Menu, Next, Fullscreen, Close, Up, Play };
engine::SpriteRef makeIconSprite(ShellIcon icon);

// The pictures on the toy picker's buttons, in colour: a glossy slime, a soap bubble, a patch
// of bubble wrap with one bubble popped, a bar of soap.
enum class ToyIcon { Slime, Bubbles, Wrap, Soap };
engine::SpriteRef makeToyIconSprite(ToyIcon toy);
// Start painting on other threads (see game/prepared.h): the badge, the panel and the key that
// the ad layer and the language panel ask for first; then the shell's other panels, its icons
// and the toy icons. Each panel, key, icon and the badge is painted once a process and shared
// by all who ask for it.
void startPanelPictures();
void startShellPictures();

// The game's badge in the ad layer's corner: a pink drop on a white round plate.
engine::SpriteRef makeLogoSprite();

// The game's icon on a phone's home screen, size x size pixels (row 0 at the bottom): the
// glossy slime on a plum plate; fullBleed fills the square for launchers that cut their own
// shape.
engine::TextureRef paintAppIcon(int size, bool fullBleed);

}  // namespace game
