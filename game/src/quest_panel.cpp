/*
 * Draws the quests' debug controls over the window with ImGui: four buttons and a coin readout.
 * Create ties a panel to the project's quest services and registers it with the overlay. Draw then
 * asks those services for the current controller on each call, and passes each press straight to
 * it. Positions are given in layout pixels and scaled to the frame's width.
 */
#include <drill/quest_panel.h>

#include <imgui.h>

#include <algorithm>
#include <cstdio>

namespace drill {

namespace {

// The controller's layout is in pixels of a screen this wide.
constexpr float kLayoutWidth = 1240.0f;
// Its origin, in pixels of a 960-high window: under the HUD's top bars, so both can be read.
constexpr float kTopOffset = 130.0f;
constexpr float kDefaultFontPixels = 13.0f;

constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                    ImGuiWindowFlags_NoFocusOnAppearing;

// Each control is a window of its own size, so the panel takes no touch between them.
bool Button(const char* window, const char* caption, float x, float y, float w, float h, float f, float top) {
    ImGui::SetNextWindowPos(ImVec2(x * f, top + y * f));
    ImGui::SetNextWindowSize(ImVec2(w * f, h * f));
    // Without this, ImGui's default padding would push the button off the window's corner and clip
    // its far edges, since both have the same size.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.16f, 0.29f, 0.48f, 1.0f));
    ImGui::Begin(window, nullptr, kFlags);
    // Text takes 80% of the height, capped at 40 layout pixels: heights 50 and 100 both give 40.
    ImGui::SetWindowFontScale(std::min(h * 0.8f, 40.0f) * f / kDefaultFontPixels);
    const bool pressed = ImGui::Button(caption, ImVec2(w * f, h * f));
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    return pressed;
}

}  // namespace

// Returns null when the project has no quest services, so callers must accept having no panel.
std::unique_ptr<QuestPanel> QuestPanel::Create(DebugOverlayHost& overlay, engine::di::Container& project) {
    auto* services = project.TryResolve<fw::quests::QuestServices>();
    if (services == nullptr) {
        return nullptr;
    }
    services->EnableDebugController();
    std::unique_ptr<QuestPanel> panel(new QuestPanel(*services));
    panel->registration_ = overlay.Register(*panel);
    return panel;
}

void QuestPanel::Draw(const DebugFrame& frame) {
    fw::quests::ExampleQuestContoller* controller = services_.DebugController();
    if (controller == nullptr) {
        return;  // no scene with the quest screens now
    }
    // A frame 540 wide gives about 0.435, making a 400-pixel button about 174 wide.
    const float f = frame.width / kLayoutWidth;
    const float top = kTopOffset * frame.scale;
    if (Button("##quests-achievements", "Achievements", 0, 10, 400, 100, f, top)) {
        controller->OnAchievementsClick();
    }
    if (Button("##quests-daily", "Daily Quests", 420, 10, 400, 100, f, top)) {
        controller->OnDailyQuestsClick();
    }
    // ImGui hides everything from ## on, so both small buttons show just "+".
    if (Button("##quests-test", "+##test", 0, 120, 50, 50, f, top)) {
        controller->OnTestTypeClick();
    }
    if (Button("##quests-test1", "+##test1", 70, 120, 50, 50, f, top)) {
        controller->OnTestType1Click();
    }
    ImGui::SetNextWindowPos(ImVec2(820 * f, top + 10 * f));
    ImGui::SetNextWindowSize(ImVec2(400 * f, 100 * f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.06f, 0.06f, 0.08f, 0.75f));
    // Dropping NoBackground lets the dark colour pushed above show; NoInputs lets touches pass
    // through the readout.
    ImGui::Begin("##quests-coins", nullptr,
                 (kFlags & ~ImGuiWindowFlags_NoBackground) | ImGuiWindowFlags_NoInputs);
    ImGui::SetWindowFontScale(50.0f * f / kDefaultFontPixels);
    char coins[48];
    std::snprintf(coins, sizeof coins, "Coins : %.0f", controller->Coins());
    ImGui::TextUnformatted(coins);
    ImGui::End();
    ImGui::PopStyleColor();
}

}  // namespace drill
