#pragma once
// The building blocks the framework's windows share: centred labels, sliced rounded panels, captioned
// buttons, a full-screen root, the dimmed backdrop and the cream card. Each returns the component it made,
// owned by the object it made (or was given); the caller places, names and keeps what it needs.
//
// The defaults are the framework's common look; a window passes what it does differently.

#include <engine/core/game_object.h>
#include <engine/math.h>
#include <engine/ui/graphic.h>
#include <engine/ui/selectable.h>

#include <cstdint>
#include <string>

namespace engine {
class Scene;
class Transform;
}  // namespace engine

namespace fw::ui::kit {

inline constexpr engine::Color kCard = engine::Color::FromBytes(250, 244, 228);
inline constexpr engine::Color kInk = engine::Color::FromBytes(60, 44, 30);
inline constexpr engine::Color kGo = engine::Color::FromBytes(70, 180, 90);
inline constexpr engine::Color kMuted = engine::Color::FromBytes(150, 140, 130);
// The backdrop's usual opacity; a light notice dims less.
inline constexpr std::uint8_t kBackdropAlpha = 170;
// A button caption's usual font size.
inline constexpr int kButtonFontSize = 52;

// A text spanning the parent from min to max (anchor fractions). It takes no taps, so a label over a button
// leaves the press to the button.
engine::ui::Text& Label(engine::Transform& parent, const std::string& name, const std::string& text, int size,
                        engine::Vector2 min, engine::Vector2 max,
                        engine::Color color = engine::Color::White(),
                        engine::ui::TextAnchor anchor = engine::ui::TextAnchor::MiddleCenter);

// Sliced, so the corners keep their radius whatever the rectangle's shape.
engine::ui::Image& Rounded(engine::GameObject& object, engine::Color color);

// Makes `object` a button: a rounded face in `color` with a white caption on a child "Label".
engine::ui::Button& MakeButton(engine::GameObject& object, const std::string& caption, int size,
                               engine::Color color);
// Same, on a new child of `parent` spanning min to max.
engine::ui::Button& Button(engine::Transform& parent, const std::string& name, const std::string& caption,
                           engine::Vector2 min, engine::Vector2 max, engine::Color color,
                           int size = kButtonFontSize);

// A root stretched over its parent (or, with none, a root of the scene); the views factory keeps a
// template's root that way.
engine::GameObject& StretchedRoot(engine::Scene& scene, engine::Transform* parent, const std::string& name);

// A plain dark dim over the whole of `root`, which takes the taps that reach no control. Plain on purpose
// (no sprite, no material): the renderer folds such a dim into the scene tint.
engine::ui::Image& Backdrop(engine::GameObject& root, std::uint8_t alpha = kBackdropAlpha);

// The window's card: a child "Card" of `parent` spanning min to max, rounded, taking no taps.
engine::GameObject& Card(engine::Transform& parent, engine::Vector2 min, engine::Vector2 max,
                         engine::Color color = kCard);

}  // namespace fw::ui::kit
