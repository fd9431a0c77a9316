#pragma once
// The quests' debug panel: the quest module's debug controller (fw::quests::ExampleQuestContoller) drawn
// with Dear ImGui on the window's overlay host. Its layout is the controller's, in pixels of a screen
// 1240 wide, scaled to the window's width and set under the HUD's top bars: "Achievements" and "Daily Quests"
// open the windows, the two
// "+" report a TestType and a TestType1 quest event, and "Coins : N" follows the wallet.
//
// Ownership: borrows the project's QuestServices, which must outlive it. Main thread only.

#include <drill/debug_overlay.h>

#include <engine/di/container.h>
#include <fw/quests/quest_module.h>

#include <memory>

namespace drill {

class QuestPanel final : public IDebugPanel {
  public:
    // Null when the project has no quests. Turns the debug controller on and registers with the host.
    static std::unique_ptr<QuestPanel> Create(DebugOverlayHost& overlay, engine::di::Container& project);

    void Draw(const DebugFrame& frame) override;

  private:
    explicit QuestPanel(fw::quests::QuestServices& services) : services_(services) {}

    fw::quests::QuestServices& services_;
    DebugOverlayHost::Registration registration_;
};

}  // namespace drill
