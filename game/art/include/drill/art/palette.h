#pragma once
// The game's colours in one place: warm, saturated and slightly light, so lit surfaces stay cheerful under
// one directional light and a soft ambient.

#include <engine/math.h>

namespace drill::art::palette {

using engine::Color;

// Rig
inline constexpr Color kRigPaint = Color::FromBytes(255, 184, 28);        // signal yellow
inline constexpr Color kRigAccent = Color::FromBytes(236, 92, 44);        // warm orange stripes
inline constexpr Color kRigMetal = Color::FromBytes(112, 122, 138);       // blued frame steel
inline constexpr Color kDrillSteel = Color::FromBytes(206, 214, 224);     // bright machined steel
inline constexpr Color kGlass = Color::FromBytes(96, 170, 214);           // cabin and car windows
inline constexpr Color kRubber = Color::FromBytes(46, 44, 52);            // tyres, tracks
inline constexpr Color kContainerPaint = Color::FromBytes(40, 168, 160);  // teal ore box
inline constexpr Color kLamp = Color::FromBytes(255, 236, 150);           // head and work lights

// Ground
inline constexpr Color kTopSoil = Color::FromBytes(108, 70, 42);
inline constexpr Color kClay = Color::FromBytes(196, 112, 60);
inline constexpr Color kSand = Color::FromBytes(226, 176, 104);
inline constexpr Color kLoam = Color::FromBytes(146, 94, 56);
inline constexpr Color kDeepRock = Color::FromBytes(122, 106, 100);
inline constexpr Color kPebble = Color::FromBytes(176, 164, 150);
inline constexpr Color kRock = Color::FromBytes(150, 126, 104);
inline constexpr Color kGrass = Color::FromBytes(120, 196, 72);
inline constexpr Color kGrassDark = Color::FromBytes(84, 158, 58);
inline constexpr Color kRoad = Color::FromBytes(78, 80, 92);
inline constexpr Color kRoadMark = Color::FromBytes(250, 244, 220);
inline constexpr Color kEarthDust = Color::FromBytes(150, 102, 62);  // earth particles
inline constexpr Color kShaftGloom = Color::FromBytes(92, 70, 52);   // fog deep in the shaft

// Currencies on the HUD: a gold coin and a blue key.
inline constexpr Color kCoinGold = Color::FromBytes(255, 198, 52);
inline constexpr Color kCoinRim = Color::FromBytes(204, 128, 24);
inline constexpr Color kKeyBlue = Color::FromBytes(120, 214, 236);  // told apart from the gold at a glance

// Cars: a cheerful set the launcher can cycle through.
inline constexpr Color kCarPaints[] = {
    Color::FromBytes(232, 64, 60),    // tomato red
    Color::FromBytes(64, 132, 232),   // sky blue
    Color::FromBytes(250, 250, 246),  // white
    Color::FromBytes(130, 206, 82),   // lime
    Color::FromBytes(176, 96, 214),   // violet
};
inline constexpr int kCarPaintCount = static_cast<int>(sizeof(kCarPaints) / sizeof(kCarPaints[0]));

// Sky, from the zenith down to the horizon haze.
inline constexpr Color kSkyTop = Color::FromBytes(70, 150, 235);
inline constexpr Color kSkyHorizon = Color::FromBytes(190, 226, 250);
inline constexpr Color kSkyGlow = Color::FromBytes(255, 222, 176);  // warm band at the horizon

// Scene light
inline constexpr Color kSunLight = Color::FromBytes(255, 244, 226);
inline constexpr Color kAmbient = Color::FromBytes(118, 112, 128);

}  // namespace drill::art::palette
