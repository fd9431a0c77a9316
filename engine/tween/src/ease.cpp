#include "engine/tween/ease.h"

#include <array>
#include <utility>

#include "ease_curves.h"

namespace engine {

namespace {

constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Linear",    "InSine",     "OutSine",    "InOutSine", "InQuad",    "OutQuad",    "InOutQuad",
    "InCubic",   "OutCubic",   "InOutCubic", "InQuart",   "OutQuart",  "InOutQuart", "InQuint",
    "OutQuint",  "InOutQuint", "InExpo",     "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
    "InOutCirc", "InBack",     "OutBack",    "InOutBack", "InElastic", "OutElastic", "InOutElastic",
    "InBounce",  "OutBounce",  "InOutBounce"};

}  // namespace

float EaseValue(Ease ease, float t) {
    if (!(t > 0.0f)) {  // also catches NaN
        return 0.0f;
    }
    if (t >= 1.0f) {
        return 1.0f;
    }
    switch (ease) {
        case Ease::Linear:
            return detail::EaseCurve<Ease::Linear>(t);
        case Ease::InSine:
            return detail::EaseCurve<Ease::InSine>(t);
        case Ease::OutSine:
            return detail::EaseCurve<Ease::OutSine>(t);
        case Ease::InOutSine:
            return detail::EaseCurve<Ease::InOutSine>(t);
        case Ease::InQuad:
            return detail::EaseCurve<Ease::InQuad>(t);
        case Ease::OutQuad:
            return detail::EaseCurve<Ease::OutQuad>(t);
        case Ease::InOutQuad:
            return detail::EaseCurve<Ease::InOutQuad>(t);
        case Ease::InCubic:
            return detail::EaseCurve<Ease::InCubic>(t);
        case Ease::OutCubic:
            return detail::EaseCurve<Ease::OutCubic>(t);
        case Ease::InOutCubic:
            return detail::EaseCurve<Ease::InOutCubic>(t);
        case Ease::InQuart:
            return detail::EaseCurve<Ease::InQuart>(t);
        case Ease::OutQuart:
            return detail::EaseCurve<Ease::OutQuart>(t);
        case Ease::InOutQuart:
            return detail::EaseCurve<Ease::InOutQuart>(t);
        case Ease::InQuint:
            return detail::EaseCurve<Ease::InQuint>(t);
        case Ease::OutQuint:
            return detail::EaseCurve<Ease::OutQuint>(t);
        case Ease::InOutQuint:
            return detail::EaseCurve<Ease::InOutQuint>(t);
        case Ease::InExpo:
            return detail::EaseCurve<Ease::InExpo>(t);
        case Ease::OutExpo:
            return detail::EaseCurve<Ease::OutExpo>(t);
        case Ease::InOutExpo:
            return detail::EaseCurve<Ease::InOutExpo>(t);
        case Ease::InCirc:
            return detail::EaseCurve<Ease::InCirc>(t);
        case Ease::OutCirc:
            return detail::EaseCurve<Ease::OutCirc>(t);
        case Ease::InOutCirc:
            return detail::EaseCurve<Ease::InOutCirc>(t);
        case Ease::InBack:
            return detail::EaseCurve<Ease::InBack>(t);
        case Ease::OutBack:
            return detail::EaseCurve<Ease::OutBack>(t);
        case Ease::InOutBack:
            return detail::EaseCurve<Ease::InOutBack>(t);
        case Ease::InElastic:
            return detail::EaseCurve<Ease::InElastic>(t);
        case Ease::OutElastic:
            return detail::EaseCurve<Ease::OutElastic>(t);
        case Ease::InOutElastic:
            return detail::EaseCurve<Ease::InOutElastic>(t);
        case Ease::InBounce:
            return detail::EaseCurve<Ease::InBounce>(t);
        case Ease::OutBounce:
            return detail::EaseCurve<Ease::OutBounce>(t);
        case Ease::InOutBounce:
            return detail::EaseCurve<Ease::InOutBounce>(t);
    }
    return t;  // a value outside the enumeration eases linearly
}

namespace detail {
namespace {
template <std::size_t... I>
constexpr std::array<EaseBlockFn, kEaseCount> MakeEaseBlocks(std::index_sequence<I...>) {
    return {&EaseBlock<static_cast<Ease>(I)>...};
}
constexpr std::array<EaseBlockFn, kEaseCount> kEaseBlocks =
    MakeEaseBlocks(std::make_index_sequence<kEaseCount>{});
}  // namespace

const EaseBlockFn* EaseBlocks() {
    return kEaseBlocks.data();
}
}  // namespace detail

std::string_view EaseName(Ease ease) {
    const auto i = static_cast<std::size_t>(ease);
    return i < kNames.size() ? kNames[i] : std::string_view("Unknown");
}

bool ParseEase(std::string_view name, Ease& out) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) {
            out = static_cast<Ease>(i);
            return true;
        }
    }
    return false;
}

}  // namespace engine
