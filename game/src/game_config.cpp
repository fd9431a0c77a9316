/*
 * Turns five JSON records into the GameConfig the game runs on. Each record has a struct whose
 * Fields names its members for a visitor and, at the top level, a Validate that reports bad values
 * under their path in the file. CheckGameAssets then tests the one rule that spans two records.
 * LoadGameConfig loads the records first, runs that check, and only then copies the values across.
 */
#include <drill/game_config.h>

#include <cmath>
#include <cstdint>
#include <string_view>

namespace drill {

namespace {

using engine::json::AssetIssues;

// Shortens numbers for messages. std::to_string writes six decimals, so 2.5 arrives as "2.500000"
// and leaves as "2.5", while -12 loses its zeros and then the bare point. Anything that rounds to
// zero at six decimals prints as a zero.
std::string FormatNumber(double v) {
    std::string s = std::to_string(v);
    while (!s.empty() && s.back() == '0') {
        s.pop_back();
    }
    if (!s.empty() && s.back() == '.') {
        s.pop_back();
    }
    return s;
}

// Range checks in the assets' own words: "<reason> (got <value>)".
void Check(AssetIssues& issues, std::string_view path, double value, bool ok, const char* reason) {
    // Tested first because comparisons with NaN are unreliable and infinity would pass a plain
    // "greater than" test. Callers that pass true for ok want only this part.
    if (!std::isfinite(value)) {
        issues.Add(path, "must be finite");
    } else if (!ok) {
        issues.Add(path, std::string(reason) + " (got " + FormatNumber(value) + ")");
    }
}
void Positive(AssetIssues& issues, std::string_view path, double v) {
    Check(issues, path, v, v > 0.0, "must be greater than 0");
}
void NonNegative(AssetIssues& issues, std::string_view path, double v) {
    Check(issues, path, v, v >= 0.0, "must not be negative");
}
void IntRange(AssetIssues& issues, std::string_view path, std::int64_t v, std::int64_t min,
              std::int64_t max) {
    // Both ends are allowed. Integers are always finite, so this does not go through Check.
    if (v < min || v > max) {
        issues.Add(path, "must be between " + std::to_string(min) + " and " + std::to_string(max) + " (got " +
                             std::to_string(v) + ")");
    }
}
void NotEmpty(AssetIssues& issues, std::string_view path, const std::string& text) {
    if (text.empty()) {
        issues.Add(path, "must not be empty");
    }
}
// [x, y, z] in the file.
void Vector3Shape(AssetIssues& issues, std::string_view path, const std::vector<float>& v) {
    // Looks at the number of items, not at their values.
    if (v.size() != 3) {
        issues.Add(path, "must be an array of three numbers [x, y, z]");
    }
}
engine::Vector3 ToVector3(const std::vector<float>& v) {
    // A list of the wrong length gives a default vector instead of a read past its end;
    // Vector3Shape is what reports the mistake.
    return v.size() == 3 ? engine::Vector3{v[0], v[1], v[2]} : engine::Vector3{};
}
std::string Index(std::string_view path, std::size_t i, std::string_view member) {
    // Builds the path used in messages: "Heads", 2 and "Name" give "Heads[2].Name".
    return std::string(path) + "[" + std::to_string(i) + "]." + std::string(member);
}

// ---- the files as the designer writes them --------------------------------------------------------------

struct MoverAsset {
    static constexpr std::string_view kTypeName = "MoverConfig";
    static constexpr bool kAllMembersRequired = true;
    // Members keep the spelling used in the JSON, and the string in Fields has to match the key
    // there.
    float SpeedCoeff = 0;
    float Distance = 0;
    template <class V>
    void Fields(V& v) {
        v("SpeedCoeff", SpeedCoeff);
        v("Distance", Distance);
    }
};
struct HolderAsset {
    static constexpr std::string_view kTypeName = "LevelHolderConfig";
    static constexpr bool kAllMembersRequired = true;
    float OffsetZ = 0;
    template <class V>
    void Fields(V& v) {
        v("OffsetZ", OffsetZ);
    }
};
// Groups the two records above, which have no Validate of their own; it checks them here with
// dotted paths, so a message names the full place in the file.
struct CoreAsset {
    static constexpr std::string_view kTypeName = "CoreGameplayConfigs";
    static constexpr bool kAllMembersRequired = true;
    MoverAsset MoverConfig;
    HolderAsset LevelHolderConfig;
    template <class V>
    void Fields(V& v) {
        v("MoverConfig", MoverConfig);
        v("LevelHolderConfig", LevelHolderConfig);
    }
    void Validate(AssetIssues& issues) const {
        Positive(issues, "MoverConfig.SpeedCoeff", MoverConfig.SpeedCoeff);
        Positive(issues, "MoverConfig.Distance", MoverConfig.Distance);
        // Only the sign can be judged from this record. The exact value depends on the level
        // layout and is tested in CheckGameAssets.
        Check(issues, "LevelHolderConfig.OffsetZ", LevelHolderConfig.OffsetZ, LevelHolderConfig.OffsetZ < 0,
              "must be negative (segments move ahead of the descending rig)");
    }
};

// One entry of the rig's Heads list, checked by RigAsset, which knows the index to put in the
// message.
struct HeadAsset {
    static constexpr std::string_view kTypeName = "DrillHead";
    static constexpr bool kAllMembersRequired = true;
    std::string Kind;
    std::string Name;
    float RotateCoeff = 0;
    template <class V>
    void Fields(V& v) {
        v("Kind", Kind);
        v("Name", Name);
        v("RotateCoeff", RotateCoeff);
    }
};
struct RigAsset {
    static constexpr std::string_view kTypeName = "DrillRig";
    static constexpr bool kAllMembersRequired = true;
    std::vector<HeadAsset> Heads;
    float ArcSpeedMultiplyer = 0;
    float EarthSpeedMultiplyer = 0;
    std::vector<float> StartPosition;
    std::int32_t EarthParticleSystems = 0;
    template <class V>
    void Fields(V& v) {
        v("Heads", Heads);
        v("ArcSpeedMultiplyer", ArcSpeedMultiplyer);
        v("EarthSpeedMultiplyer", EarthSpeedMultiplyer);
        v("StartPosition", StartPosition);
        v("EarthParticleSystems", EarthParticleSystems);
    }
    void Validate(AssetIssues& issues) const {
        // An empty list would leave DrillRotator::Init with no head to mount. The loop below runs
        // whatever the count, so faults in single entries are reported along with a wrong size.
        if (Heads.empty() || Heads.size() > 16) {
            issues.Add("Heads", "must hold 1 to 16 entries (got " + std::to_string(Heads.size()) + ")");
        }
        for (std::size_t i = 0; i < Heads.size(); ++i) {
            const HeadAsset& h = Heads[i];
            // Must accept the same names as KindOf, which maps anything it does not recognise to
            // the standard head. A new kind has to be added in both places.
            if (h.Kind != "StandartDrill" && h.Kind != "MachineDrill" && h.Kind != "CustomDrill") {
                issues.Add(Index("Heads", i, "Kind"),
                           "must be \"StandartDrill\", \"MachineDrill\" or \"CustomDrill\" (got \"" + h.Kind +
                               "\")");
            }
            NotEmpty(issues, Index("Heads", i, "Name"), h.Name);
            // Zero is allowed and gives a head that does not turn, as the coefficient multiplies
            // the step in DrillType::Step.
            NonNegative(issues, Index("Heads", i, "RotateCoeff"), h.RotateCoeff);
        }
        NonNegative(issues, "ArcSpeedMultiplyer", ArcSpeedMultiplyer);
        NonNegative(issues, "EarthSpeedMultiplyer", EarthSpeedMultiplyer);
        Vector3Shape(issues, "StartPosition", StartPosition);
        // Zero is valid: the rig may run without earth particles.
        IntRange(issues, "EarthParticleSystems", EarthParticleSystems, 0, 8);
    }
};

struct LayoutAsset {
    static constexpr std::string_view kTypeName = "LevelLayout";
    static constexpr bool kAllMembersRequired = true;
    std::int32_t SegmentCount = 0;
    float SegmentSpacing = 0;
    float FirstSegmentZ = 0;
    template <class V>
    void Fields(V& v) {
        v("SegmentCount", SegmentCount);
        v("SegmentSpacing", SegmentSpacing);
        v("FirstSegmentZ", FirstSegmentZ);
    }
    void Validate(AssetIssues& issues) const {
        // At least two segments are needed. With one, the offset required by CheckGameAssets would
        // be 0, which CoreAsset refuses because it must be negative.
        IntRange(issues, "SegmentCount", SegmentCount, 2, 64);
        Positive(issues, "SegmentSpacing", SegmentSpacing);
        // Any finite position will do, so ok is always true and the empty reason is never printed.
        Check(issues, "FirstSegmentZ", FirstSegmentZ, true, "");
    }
};

// One entry of the Cars list, checked by CarsAsset.
struct CarAsset {
    static constexpr std::string_view kTypeName = "CarTemplate";
    static constexpr bool kAllMembersRequired = true;
    std::string Name;
    float Speed = 0;
    std::vector<float> Size;
    template <class V>
    void Fields(V& v) {
        v("Name", Name);
        v("Speed", Speed);
        v("Size", Size);
    }
};
struct CarsAsset {
    static constexpr std::string_view kTypeName = "CarLauncher";
    static constexpr bool kAllMembersRequired = true;
    std::vector<float> Left;
    std::vector<float> Right;
    float MinTimeCreate = 0;
    float MaxTimeCreate = 0;
    std::vector<CarAsset> Cars;
    template <class V>
    void Fields(V& v) {
        v("Left", Left);
        v("Right", Right);
        v("MinTimeCreate", MinTimeCreate);
        v("MaxTimeCreate", MaxTimeCreate);
        v("Cars", Cars);
    }
    void Validate(AssetIssues& issues) const {
        Vector3Shape(issues, "Left", Left);
        Vector3Shape(issues, "Right", Right);
        Positive(issues, "MinTimeCreate", MinTimeCreate);
        // Equal times pass. As MinTimeCreate must be above 0, a maximum that is not below it is
        // positive too and needs no test of its own.
        Check(issues, "MaxTimeCreate", MaxTimeCreate, MaxTimeCreate >= MinTimeCreate,
              "must not be below MinTimeCreate");
        // Exactly two, neither more nor fewer; changing the number of cars in the file means
        // changing this rule as well.
        if (Cars.size() != 2) {
            issues.Add("Cars", "must hold exactly 2 entries (got " + std::to_string(Cars.size()) + ")");
        }
        for (std::size_t i = 0; i < Cars.size(); ++i) {
            NotEmpty(issues, Index("Cars", i, "Name"), Cars[i].Name);
            Positive(issues, Index("Cars", i, "Speed"), Cars[i].Speed);
            const std::vector<float>& size = Cars[i].Size;
            Vector3Shape(issues, Index("Cars", i, "Size"), size);
            // The length is tested first, so a short list, already reported by Vector3Shape, is
            // not indexed past its end.
            if (size.size() == 3 && (size[0] <= 0 || size[1] <= 0 || size[2] <= 0)) {
                issues.Add(Index("Cars", i, "Size"), "every item must be greater than 0");
            }
        }
        // Both lengths are checked before the third items are read. Left and Right may share X or
        // Y, but equal Z would leave the cars no distance to drive.
        if (Left.size() == 3 && Right.size() == 3 && Left[2] == Right[2]) {
            issues.Add("Right", "must differ from Left in Z (cars drive along Z)");
        }
    }
};

struct LeverAsset {
    static constexpr std::string_view kTypeName = "Lever";
    static constexpr bool kAllMembersRequired = true;
    float MinAngle = 0;
    float MaxAngle = 0;
    template <class V>
    void Fields(V& v) {
        v("MinAngle", MinAngle);
        v("MaxAngle", MaxAngle);
    }
};
struct SliderAsset {
    static constexpr std::string_view kTypeName = "SpeedSlider";
    static constexpr bool kAllMembersRequired = true;
    float MinValue = 0;
    float MaxValue = 0;
    template <class V>
    void Fields(V& v) {
        v("MinValue", MinValue);
        v("MaxValue", MaxValue);
    }
};
struct FadeAsset {
    static constexpr std::string_view kTypeName = "WinFade";
    static constexpr bool kAllMembersRequired = true;
    float TransitionTime = 0;
    float TransitionDelay = 0;
    template <class V>
    void Fields(V& v) {
        v("TransitionTime", TransitionTime);
        v("TransitionDelay", TransitionDelay);
    }
};
// Holds three small records whose rules are all in the Validate below, as with CoreAsset.
struct WindowsAsset {
    static constexpr std::string_view kTypeName = "RunWindows";
    static constexpr bool kAllMembersRequired = true;
    LeverAsset Lever;
    SliderAsset SpeedSlider;
    FadeAsset WinFade;
    template <class V>
    void Fields(V& v) {
        v("Lever", Lever);
        v("SpeedSlider", SpeedSlider);
        v("WinFade", WinFade);
    }
    void Validate(AssetIssues& issues) const {
        // The angles need only be finite. Their order is left free, so MinAngle may be larger than
        // MaxAngle.
        Check(issues, "Lever.MinAngle", Lever.MinAngle, true, "");
        Check(issues, "Lever.MaxAngle", Lever.MaxAngle, true, "");
        NonNegative(issues, "SpeedSlider.MinValue", SpeedSlider.MinValue);
        // Strictly greater, so the slider has a real range: 0 to 1 passes, 1 to 1 is refused.
        Check(issues, "SpeedSlider.MaxValue", SpeedSlider.MaxValue,
              SpeedSlider.MaxValue > SpeedSlider.MinValue, "must be greater than MinValue");
        // Zero passes for both times, so the fade may have no delay or no duration.
        NonNegative(issues, "WinFade.TransitionTime", WinFade.TransitionTime);
        NonNegative(issues, "WinFade.TransitionDelay", WinFade.TransitionDelay);
    }
};

// These names serve as keys both when a record is loaded and when it is fetched, and they name the
// file in error messages, so each use should go through the constant.
constexpr const char* kCore = "CoreGameplayConfigs";
constexpr const char* kRig = "DrillRig";
constexpr const char* kLayout = "LevelLayout";
constexpr const char* kCars = "CarLauncher";
constexpr const char* kWindows = "RunWindows";

// Has no failure result: whatever is not one of the two names tested becomes Standart. That is
// sound because RigAsset::Validate lists the accepted names.
DrillKind KindOf(const std::string& kind) {
    if (kind == "MachineDrill") {
        return DrillKind::Machine;
    }
    return kind == "CustomDrill" ? DrillKind::Custom : DrillKind::Standart;
}

}  // namespace

// The single list of records the game needs, handed to the game module and walked by
// LoadGameConfig. A new record has to be added here to be loaded with the rest.
std::vector<engine::di::AssetUse> GameAssetUses() {
    using engine::di::AssetUse;
    return {AssetUse::Of<CoreAsset>(kCore), AssetUse::Of<RigAsset>(kRig), AssetUse::Of<LayoutAsset>(kLayout),
            AssetUse::Of<CarsAsset>(kCars), AssetUse::Of<WindowsAsset>(kWindows)};
}

void CheckGameAssets(engine::json::ConfigAssets& assets) {
    // Reads two records at once, which is why this rule cannot sit in either one's Validate.
    const CoreAsset& core = assets.Get<CoreAsset>(kCore);
    const LayoutAsset& layout = assets.Get<LayoutAsset>(kLayout);
    // The recycled segments tile the shaft only when each moves by the length of the others.
    const float tiling = -static_cast<float>(layout.SegmentCount - 1) * layout.SegmentSpacing;
    // Five segments spaced 10 apart need -(5 - 1) x 10 = -40. An OffsetZ of -40.0005 is within the
    // tolerance, which absorbs float rounding, while -39 throws. Changing SegmentCount or
    // SegmentSpacing therefore means changing OffsetZ in the other file too.
    if (std::fabs(core.LevelHolderConfig.OffsetZ - tiling) > 1e-3f) {
        throw engine::json::AssetError(
            engine::json::ConfigAssets::FileName(kCore) + ": member \"LevelHolderConfig.OffsetZ\": must be " +
            FormatNumber(tiling) + " (-(SegmentCount - 1) x SegmentSpacing of " +
            engine::json::ConfigAssets::FileName(kLayout) + ") for the shaft to have no gaps (got " +
            FormatNumber(core.LevelHolderConfig.OffsetZ) + ")");
    }
}

GameConfig LoadGameConfig(engine::json::ConfigAssets& assets) {
    // Every record is loaded before any is compared or copied, so the steps below do not depend on
    // the order of the list.
    for (const engine::di::AssetUse& use : GameAssetUses()) {
        use.load(assets, use.name);
    }
    // Throws on a mismatch, so no GameConfig is returned whose segments would leave gaps.
    CheckGameAssets(assets);

    GameConfig config;
    const CoreAsset& core = assets.Get<CoreAsset>(kCore);
    config.core.MoverConfig.SpeedCoeff = core.MoverConfig.SpeedCoeff;
    config.core.MoverConfig.Distance = core.MoverConfig.Distance;
    config.core.LevelHolderConfig.OffsetZ = core.LevelHolderConfig.OffsetZ;

    const RigAsset& rig = assets.Get<RigAsset>(kRig);
    for (const HeadAsset& h : rig.Heads) {
        // The order in the file is kept.
        config.rig.heads.push_back(DrillHeadConfig{KindOf(h.Kind), h.Name, h.RotateCoeff});
    }
    config.rig.arcSpeedMultiplyer = rig.ArcSpeedMultiplyer;
    config.rig.earthSpeedMultiplyer = rig.EarthSpeedMultiplyer;
    // The list becomes a vector here; its length was a matter for Validate.
    config.rig.startPosition = ToVector3(rig.StartPosition);
    config.rig.earthParticleSystems = rig.EarthParticleSystems;

    const LayoutAsset& layout = assets.Get<LayoutAsset>(kLayout);
    // Filled by position, so the values must follow the member order of LevelLayoutConfig.
    config.layout = LevelLayoutConfig{layout.SegmentCount, layout.SegmentSpacing, layout.FirstSegmentZ};

    const CarsAsset& cars = assets.Get<CarsAsset>(kCars);
    config.carLauncher.left = ToVector3(cars.Left);
    config.carLauncher.right = ToVector3(cars.Right);
    config.carLauncher.minTimeCreate = cars.MinTimeCreate;
    config.carLauncher.maxTimeCreate = cars.MaxTimeCreate;
    for (const CarAsset& car : cars.Cars) {
        // Each car is copied with its Size turned into a vector, in file order.
        config.carLauncher.cars.push_back(CarTemplateConfig{car.Name, car.Speed, ToVector3(car.Size)});
    }

    const WindowsAsset& windows = assets.Get<WindowsAsset>(kWindows);
    // Six numbers matched by position alone: swapping two of them would still compile and give,
    // for instance, a delay in place of a duration.
    config.windows = RunWindowsConfig{windows.Lever.MinAngle,         windows.Lever.MaxAngle,
                                      windows.SpeedSlider.MinValue,   windows.SpeedSlider.MaxValue,
                                      windows.WinFade.TransitionTime, windows.WinFade.TransitionDelay};
    return config;
}

GameConfig LoadGameConfig(const std::filesystem::path& assetsDir) {
    // The store exists only for this call; the caller receives the finished config by value.
    engine::json::ConfigAssets assets(assetsDir);
    return LoadGameConfig(assets);
}

std::filesystem::path DefaultAssetsDir() {
    // The path comes from a macro, so it is settled when the program is built and not looked up at
    // run time.
    return DRILL_ASSETS_DIR;
}

}  // namespace drill
