#pragma once
// ICoreManager: the holder of a scene's gameplay core, as the state machine and the states see it.
// It sits here, below both the application frame and the game, because the machine drives it every
// frame and the states build it; the concrete holder (and its access to the gameplay aggregate) lives
// with the game's composition.

namespace fw::states {

class ICoreManager {
  public:
    virtual ~ICoreManager() = default;
    // Creates the gameplay core's instances.
    virtual void CreateReferences() = 0;
    // Marks the core initialized and initializes it.
    virtual void Initialize() = 0;
    // One gameplay step; does nothing before Initialize.
    virtual void Update() = 0;
};

}  // namespace fw::states
