/*
 * Gathers what went wrong while a JSON document is merged into records and turns it into readable
 * text. A failure does not throw: it is added to a list together with the path that was current at
 * the time.
 */
#include <engine/json/serializer.h>

namespace engine::json {

// Member a, index 2, member b and key k give the path a[2].b["k"]; only a member that is not first
// gets a dot.
void ReadContext::Fail(std::string_view reason) {
    std::string text = "member \"";
    for (std::size_t i = 0; i < path_.size(); ++i) {
        const Segment& segment = path_[i];
        switch (segment.kind) {
            case Segment::Member:
                if (i > 0) {
                    text += '.';
                }
                text += segment.name;
                break;
            case Segment::Key:
                text += "[\"";
                text += segment.name;
                text += "\"]";
                break;
            case Segment::Index:
                text += '[';
                text += std::to_string(segment.index);
                text += ']';
                break;
        }
    }
    text += "\": ";
    text += reason;
    errors_.push_back(std::move(text));
}

void ReadContext::Mismatch(std::string_view expected, Kind got) {
    std::string reason = "expected ";
    reason += expected;
    reason += ", got ";
    reason += KindName(got);
    Fail(reason);
}

// Empty when the text parsed and no member failed.
std::string MergeResult::Describe() const {
    if (!parsed) {
        return parseError;
    }
    std::string text;
    for (const std::string& error : memberErrors) {
        if (!text.empty()) {
            text += "; ";
        }
        text += error;
    }
    return text;
}

}  // namespace engine::json
