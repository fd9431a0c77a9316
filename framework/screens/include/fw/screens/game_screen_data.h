#pragma once
// What the game screen draws: the level as the player counts it and where the level's stages stand.

namespace fw::screens {

struct GameScreenWindowData {
    int CurrentLevel = 0;  // the level number shown to the player
    int StageNumber = 0;   // zero-based index of the current stage
    int StagesCount = 0;
    bool ShowStageBar = false;
};

}  // namespace fw::screens
