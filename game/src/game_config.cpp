#include <drill/game_config.h>

#include <engine/json/value.h>
#include <engine/services/file_io.h>

#include <cmath>
#include <functional>
#include <string_view>

namespace drill {

namespace {

using engine::json::Kind;
using engine::json::Value;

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

// One JSON object of an asset, read member by member. Every read marks the member as known; Done()
// refuses the rest.
class Reader {
  public:
    Reader(const std::string& file, const Value& value, std::string path)
        : file_(&file), value_(&value), path_(std::move(path)) {
        if (!value.IsObject()) {
            FailHere("must be an object, not " + std::string(engine::json::KindName(value.GetKind())));
        }
    }

    [[noreturn]] void Fail(std::string_view name, const std::string& reason) const {
        throw ConfigError(*file_ + ": field \"" + Join(name) + "\": " + reason);
    }

    const Value& Member(std::string_view name) {
        known_.push_back(name);
        const Value* found = value_->Find(name);
        if (found == nullptr) {
            Fail(name, "is missing");
        }
        return *found;
    }

    float Number(std::string_view name, const std::function<const char*(double)>& check = {}) {
        const Value& v = Member(name);
        if (!v.IsNumber()) {
            Fail(name, "must be a number, not " + std::string(engine::json::KindName(v.GetKind())));
        }
        const double d = v.GetDouble();
        if (!std::isfinite(d)) {
            Fail(name, "must be finite");
        }
        if (check) {
            if (const char* problem = check(d)) {
                Fail(name, std::string(problem) + " (got " + FormatNumber(d) + ")");
            }
        }
        return static_cast<float>(d);
    }

    int Integer(std::string_view name, int min, int max) {
        const Value& v = Member(name);
        if (v.GetKind() != Kind::Int && v.GetKind() != Kind::UInt) {
            Fail(name, "must be an integer, not " + std::string(engine::json::KindName(v.GetKind())));
        }
        const std::int64_t n = v.GetKind() == Kind::Int ? v.GetInt() : static_cast<std::int64_t>(v.GetUInt());
        if (n < min || n > max) {
            Fail(name, "must be between " + std::to_string(min) + " and " + std::to_string(max) + " (got " +
                           std::to_string(n) + ")");
        }
        return static_cast<int>(n);
    }

    std::string String(std::string_view name) {
        const Value& v = Member(name);
        if (v.GetKind() != Kind::String) {
            Fail(name, "must be a string, not " + std::string(engine::json::KindName(v.GetKind())));
        }
        if (v.GetText().empty()) {
            Fail(name, "must not be empty");
        }
        return v.GetText();
    }

    engine::Vector3 Vector(std::string_view name) {
        const Value& v = Member(name);
        if (!v.IsArray() || v.Items().size() != 3) {
            Fail(name, "must be an array of three numbers [x, y, z]");
        }
        float c[3];
        for (std::size_t i = 0; i < 3; ++i) {
            if (!v.Items()[i].IsNumber() || !std::isfinite(v.Items()[i].GetDouble())) {
                Fail(name, "item " + std::to_string(i) + " must be a finite number");
            }
            c[i] = static_cast<float>(v.Items()[i].GetDouble());
        }
        return {c[0], c[1], c[2]};
    }

    Reader Object(std::string_view name) { return Reader(*file_, Member(name), Join(name)); }

    // Items of an array member, each an object.
    std::vector<Reader> Objects(std::string_view name, std::size_t minCount, std::size_t maxCount) {
        const Value& v = Member(name);
        if (!v.IsArray()) {
            Fail(name, "must be an array, not " + std::string(engine::json::KindName(v.GetKind())));
        }
        if (v.Items().size() < minCount || v.Items().size() > maxCount) {
            Fail(name, minCount == maxCount
                           ? "must hold exactly " + std::to_string(minCount) + " entries"
                           : "must hold " + std::to_string(minCount) + " to " + std::to_string(maxCount) +
                                 " entries (got " + std::to_string(v.Items().size()) + ")");
        }
        std::vector<Reader> out;
        for (std::size_t i = 0; i < v.Items().size(); ++i) {
            out.emplace_back(*file_, v.Items()[i], Join(name) + "[" + std::to_string(i) + "]");
        }
        return out;
    }

    void Done() const {
        for (const auto& member : value_->Members()) {
            bool known = false;
            for (std::string_view k : known_) {
                known = known || k == member.key;
            }
            if (!known) {
                Fail(member.key, "is not a known field");
            }
        }
    }

  private:
    std::string Join(std::string_view name) const {
        return path_.empty() ? std::string(name) : path_ + "." + std::string(name);
    }
    [[noreturn]] void FailHere(const std::string& reason) const {
        if (path_.empty()) {
            throw ConfigError(*file_ + ": " + reason);
        }
        throw ConfigError(*file_ + ": field \"" + path_ + "\": " + reason);
    }

    const std::string* file_;
    const Value* value_;
    std::string path_;
    std::vector<std::string_view> known_;
};

const char* Positive(double v) {
    return v > 0.0 ? nullptr : "must be greater than 0";
}
const char* NonNegative(double v) {
    return v >= 0.0 ? nullptr : "must not be negative";
}
const char* Negative(double v) {
    return v < 0.0 ? nullptr : "must be negative (segments move ahead of the descending rig)";
}

Value ReadDocument(const std::filesystem::path& dir, const std::string& file) {
    const std::filesystem::path path = dir / file;
    engine::ReadResult read = engine::ReadFile(path);
    if (!read.ok) {
        throw ConfigError(file + ": " +
                          (read.missing ? "missing (looked for " + path.string() + ")" : read.error));
    }
    engine::json::ParseResult parsed = engine::json::Parse(read.bytes);
    if (!parsed.ok) {
        throw ConfigError(file + ": not valid JSON: " + parsed.error);
    }
    return std::move(parsed.value);
}

CoreGameplayConfigs ReadCore(const std::string& file, const Value& doc) {
    Reader root(file, doc, "");
    CoreGameplayConfigs c;
    Reader mover = root.Object("MoverConfig");
    c.MoverConfig.SpeedCoeff = mover.Number("SpeedCoeff", Positive);
    c.MoverConfig.Distance = mover.Number("Distance", Positive);
    mover.Done();
    Reader holder = root.Object("LevelHolderConfig");
    c.LevelHolderConfig.OffsetZ = holder.Number("OffsetZ", Negative);
    holder.Done();
    root.Done();
    return c;
}

RigConfig ReadRig(const std::string& file, const Value& doc) {
    Reader root(file, doc, "");
    RigConfig c;
    for (Reader& head : root.Objects("Heads", 1, 16)) {
        DrillHeadConfig h;
        const std::string kind = head.String("Kind");
        if (kind == "StandartDrill") {
            h.kind = DrillKind::Standart;
        } else if (kind == "MachineDrill") {
            h.kind = DrillKind::Machine;
        } else if (kind == "CustomDrill") {
            h.kind = DrillKind::Custom;
        } else {
            head.Fail("Kind", "must be \"StandartDrill\", \"MachineDrill\" or \"CustomDrill\" (got \"" +
                                  kind + "\")");
        }
        h.name = head.String("Name");
        h.rotateCoeff = head.Number("RotateCoeff", NonNegative);
        head.Done();
        c.heads.push_back(std::move(h));
    }
    c.arcSpeedMultiplyer = root.Number("ArcSpeedMultiplyer", NonNegative);
    c.earthSpeedMultiplyer = root.Number("EarthSpeedMultiplyer", NonNegative);
    c.startPosition = root.Vector("StartPosition");
    c.earthParticleSystems = root.Integer("EarthParticleSystems", 0, 8);
    root.Done();
    return c;
}

LevelLayoutConfig ReadLayout(const std::string& file, const Value& doc) {
    Reader root(file, doc, "");
    LevelLayoutConfig c;
    c.segmentCount = root.Integer("SegmentCount", 2, 64);
    c.segmentSpacing = root.Number("SegmentSpacing", Positive);
    c.firstSegmentZ = root.Number("FirstSegmentZ");
    root.Done();
    return c;
}

CarLauncherConfig ReadCars(const std::string& file, const Value& doc) {
    Reader root(file, doc, "");
    CarLauncherConfig c;
    c.left = root.Vector("Left");
    c.right = root.Vector("Right");
    c.minTimeCreate = root.Number("MinTimeCreate", Positive);
    const float minTime = c.minTimeCreate;
    c.maxTimeCreate = root.Number("MaxTimeCreate", [minTime](double v) -> const char* {
        return v >= minTime ? nullptr : "must not be below MinTimeCreate";
    });
    for (Reader& car : root.Objects("Cars", 2, 2)) {
        CarTemplateConfig t;
        t.name = car.String("Name");
        t.speed = car.Number("Speed", Positive);
        t.size = car.Vector("Size");
        if (t.size.x <= 0 || t.size.y <= 0 || t.size.z <= 0) {
            car.Fail("Size", "every item must be greater than 0");
        }
        car.Done();
        c.cars.push_back(std::move(t));
    }
    if (c.left.z == c.right.z) {
        root.Fail("Right", "must differ from Left in Z (cars drive along Z)");
    }
    root.Done();
    return c;
}

RunWindowsConfig ReadWindows(const std::string& file, const Value& doc) {
    Reader root(file, doc, "");
    RunWindowsConfig c;
    Reader lever = root.Object("Lever");
    c.leverMinAngle = lever.Number("MinAngle");
    c.leverMaxAngle = lever.Number("MaxAngle");
    lever.Done();
    Reader slider = root.Object("SpeedSlider");
    c.speedMinValue = slider.Number("MinValue", NonNegative);
    const float minValue = c.speedMinValue;
    c.speedMaxValue = slider.Number("MaxValue", [minValue](double v) -> const char* {
        return v > minValue ? nullptr : "must be greater than MinValue";
    });
    slider.Done();
    Reader fade = root.Object("WinFade");
    c.winFadeTime = fade.Number("TransitionTime", NonNegative);
    c.winFadeDelay = fade.Number("TransitionDelay", NonNegative);
    fade.Done();
    root.Done();
    return c;
}

}  // namespace

std::filesystem::path DefaultAssetsDir() {
    return DRILL_ASSETS_DIR;
}

GameConfig LoadGameConfig(const std::filesystem::path& assetsDir) {
    GameConfig config;
    const std::string coreFile = "CoreGameplayConfigs.json";
    const std::string layoutFile = "LevelLayout.json";
    config.core = ReadCore(coreFile, ReadDocument(assetsDir, coreFile));
    config.rig = ReadRig("DrillRig.json", ReadDocument(assetsDir, "DrillRig.json"));
    config.layout = ReadLayout(layoutFile, ReadDocument(assetsDir, layoutFile));
    config.carLauncher = ReadCars("CarLauncher.json", ReadDocument(assetsDir, "CarLauncher.json"));
    config.windows = ReadWindows("RunWindows.json", ReadDocument(assetsDir, "RunWindows.json"));

    // The recycled segments tile the shaft only when each moves by the length of the others.
    const float tiling = -static_cast<float>(config.layout.segmentCount - 1) * config.layout.segmentSpacing;
    if (std::fabs(config.core.LevelHolderConfig.OffsetZ - tiling) > 1e-3f) {
        throw ConfigError(coreFile + ": field \"LevelHolderConfig.OffsetZ\": must be " +
                          FormatNumber(tiling) + " (-(SegmentCount - 1) x SegmentSpacing of " + layoutFile +
                          ") for the shaft to have no gaps (got " +
                          FormatNumber(config.core.LevelHolderConfig.OffsetZ) + ")");
    }
    return config;
}

}  // namespace drill
