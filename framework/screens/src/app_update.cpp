/*
 * Parses dotted version strings, decides from them whether an update prompt is due, and builds and
 * drives two simple windows: that prompt and a notice that no video is available. In both windows
 * the view turns taps into its own signals and the controller connects to those signals, so the
 * view knows nothing of stores or URLs. A builder makes the objects, fills the view's button
 * references, binds them and leaves the window inactive. A controller made over the view later
 * activates it through ShowWindow.
 */
#include <fw/screens/app_update.h>

#include <engine/core/game_object.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <fw/ui/window_kit.h>

#include <charconv>

namespace fw::screens {

// Accepts two to four numeric parts split by dots and gives nullopt for the rest. "1.2" yields
// count 2 with parts 1 and 2, while "7", "1.2.3.4.5", "1..2" and the empty string are refused. A
// trailing dot, as in "1.2.", leaves an empty last part and is refused too.
std::optional<AppVersion> ParseAppVersion(std::string_view text) {
    AppVersion version;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // The count is tested before the store below, so a fifth part never writes past the four
        // slots. At most nine characters per part keeps the value far inside long long.
        if (part.empty() || version.count == 4 || part.size() > 9) {
            return std::nullopt;
        }
        long long value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // from_chars stops at the first character it cannot use, so "2b" parses as 2 with the end
        // short of the part, and the end test refuses it. It also reads a minus sign, hence the
        // test for negative values.
        if (error != std::errc() || end != part.data() + part.size() || value < 0) {
            return std::nullopt;
        }
        version.parts[static_cast<std::size_t>(version.count++)] = value;
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    if (version.count < 2) {
        return std::nullopt;
    }
    return version;
}

// Compares part by part as numbers, so 1.10 is above 1.9. Where all shared parts are equal the
// version with more parts is the higher: 1.2.0 is above 1.2, because at index 2 only the first has
// a part. A difference found earlier wins over length, so 1.3 is above 1.2.5.
int CompareAppVersions(const AppVersion& a, const AppVersion& b) {
    for (std::size_t i = 0; i < 4; ++i) {
        const bool hasA = static_cast<int>(i) < a.count;
        const bool hasB = static_cast<int>(i) < b.count;
        if (hasA != hasB) {
            return hasA ? 1 : -1;
        }
        if (!hasA) {
            return 0;
        }
        if (a.parts[i] != b.parts[i]) {
            return a.parts[i] < b.parts[i] ? -1 : 1;
        }
    }
    return 0;
}

// True only when both versions parse and the minimal one is strictly higher. An absent callback
// counts as an empty string, which does not parse, so a missing or malformed remote value never
// prompts. Equal versions do not prompt either.
bool AppVersionComparerService::IsUpdateApp() const {
    const std::optional<AppVersion> minimal = ParseAppVersion(minimalAppVersion_ ? minimalAppVersion_() : "");
    const std::optional<AppVersion> installed = ParseAppVersion(installedVersion_);
    return minimal.has_value() && installed.has_value() && CompareAppVersions(*minimal, *installed) > 0;
}

void AppUpdateWindowView::Bind() {
    // Dropping the old connections first keeps a second Bind from raising each signal twice per
    // tap. The button references must be set before this runs, since an unset one is skipped
    // without a word.
    buttons_.clear();
    if (engine::ui::Button* b = updateButton.Get()) {
        buttons_.push_back(b->OnClick().Connect([this] { updateApplication_.Raise(); }));
    }
    if (engine::ui::Button* b = closeButton.Get()) {
        buttons_.push_back(b->OnClick().Connect([this] { close_.Raise(); }));
    }
}

AppUpdateWindowController::AppUpdateWindowController(AppUpdateWindowView& view,
                                                     const AppVersionComparerSettings& settings,
                                                     std::function<void(std::string_view)> openUrl)
    : view_(&view), settings_(&settings), openUrl_(std::move(openUrl)) {
    // The window stays after the store opened: the player may come back without updating.
    connections_.push_back(view.UpdateApplication().Connect([this] {
        // Without an opener or a store address the tap does nothing. The address is read at the
        // tap, not when the controller is made.
        if (openUrl_ && !settings_->GetStoreUrl().empty()) {
            openUrl_(settings_->GetStoreUrl());
        }
    }));
    // Closing deactivates the object and keeps it, so a later ShowWindow can bring the same window
    // back.
    connections_.push_back(view.Close().Connect([this] {
        if (AppUpdateWindowView* v = view_.Get()) {
            v->gameObject().SetActive(false);
        }
    }));
}

void AppUpdateWindowController::ShowWindow() {
    if (AppUpdateWindowView* v = view_.Get()) {
        v->gameObject().SetActive(true);
    }
}

// The notice has no button of its own; a click that reaches the view is what closes it.
void NoAdsWindowView::OnPointerClick(engine::ui::PointerEventData&) {
    close_.Raise();
}

NoAdsWindowController::NoAdsWindowController(NoAdsWindowView& view) : view_(&view) {
    connection_ = view.Close().Connect([this] {
        if (NoAdsWindowView* v = view_.Get()) {
            v->Hide();
        }
    });
}

void NoAdsWindowController::ShowWindow() {
    if (NoAdsWindowView* v = view_.Get()) {
        v->gameObject().SetActive(true);
    }
}

namespace {

using engine::Color;
namespace kit = ui::kit;
using kit::Label;

const Color kText = kit::kInk;

}  // namespace

// The number pairs are the lower and upper corners of each element as fractions of its parent. The
// card spans 0.37 to 0.71 of the height, which is 0.34, so the update button's 0.26 to 0.46 of the
// card comes to 0.068 of the window's height.
AppUpdateWindowView& BuildAppUpdateWindow(engine::Transform& parent) {
    engine::GameObject& root = engine::ui::CreateUiObject("AppUpdateWindow", parent, {0, 0}, {1, 1});
    kit::Backdrop(root);
    auto& view = root.AddComponent<AppUpdateWindowView>();
    // Above the main screen's button row, so the card covers none of it.
    engine::Transform& card = kit::Card(root.transform(), {0.08f, 0.37f}, {0.92f, 0.71f}).transform();
    Label(card, "Title", "UPDATE AVAILABLE", 66, {0.05f, 0.74f}, {0.95f, 0.94f}, kText);
    Label(card, "Body", "A new version is ready.", 44, {0.05f, 0.52f}, {0.95f, 0.7f}, kText);
    view.updateButton =
        &kit::Button(card, "UpdateButton", "UPDATE", {0.12f, 0.26f}, {0.88f, 0.46f}, kit::kGo);
    view.closeButton = &kit::Button(card, "CloseButton", "LATER", {0.25f, 0.05f}, {0.75f, 0.2f}, kit::kMuted);
    // Has to follow the two button assignments above, because Bind connects the buttons that are
    // set at that moment.
    view.Bind();
    root.SetActive(false);
    return view;
}

NoAdsWindowView& BuildNoAdsWindow(engine::Transform& parent) {
    engine::GameObject& root = engine::ui::CreateUiObject("NoAdsWindow", parent, {0, 0}, {1, 1});
    // A passing notice: it dims the game less than a window that asks something.
    kit::Backdrop(root, 120);
    auto& view = root.AddComponent<NoAdsWindowView>();
    engine::Transform& card = kit::Card(root.transform(), {0.12f, 0.42f}, {0.88f, 0.58f}).transform();
    Label(card, "Text", "No video right now.\nTry again later.", 48, {0.05f, 0.1f}, {0.95f, 0.9f}, kText);
    // Starts inactive like the update prompt, until the controller's ShowWindow activates it. No
    // Bind is needed here, as the view takes the click itself.
    root.SetActive(false);
    return view;
}

}  // namespace fw::screens
