#include <engine/core/object.h>

#include <vector>

namespace engine {
namespace detail {

// Constant-initialised, so objects made during static initialisation see a valid (empty) view.
constinit LiveIdView liveIds{};

namespace {

// Slot table of live ids. A slot's generation moves on when its object goes, so stale ids never match.
struct IdTable {
    std::vector<std::uint32_t> generations{0};  // the generation a slot hands out next; slot 0 is "no object"
    std::vector<std::uint32_t> current{0};      // the live object's generation, 0 when the slot is free
    std::vector<std::uint32_t> freeSlots;
    std::size_t liveCount = 0;
    ~IdTable() { liveIds = {}; }  // ids checked during static destruction then read as gone
};

IdTable& Table() {
    static IdTable table;
    return table;
}

}  // namespace

ObjectId AcquireObjectId() {
    IdTable& t = Table();
    std::uint32_t index;
    if (!t.freeSlots.empty()) {
        index = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(t.generations.size());
        t.generations.push_back(1);
        t.current.push_back(0);
        liveIds = {t.current.data(), t.current.size()};
    }
    t.current[index] = t.generations[index];
    ++t.liveCount;
    return ObjectId{index, t.generations[index]};
}

void ReleaseObjectId(ObjectId id) {
    if (!IsObjectAlive(id)) {
        return;
    }
    IdTable& t = Table();
    t.current[id.index] = 0;
    ++t.generations[id.index];
    if (t.generations[id.index] == 0) {
        t.generations[id.index] = 1;  // generation 0 never names a live object
    }
    t.freeSlots.push_back(id.index);
    --t.liveCount;
}

std::size_t LiveObjectCount() {
    return Table().liveCount;
}

}  // namespace detail

Object::~Object() {
    detail::ReleaseObjectId(id_);
}

void Object::ReleaseId() {
    detail::ReleaseObjectId(id_);
}

}  // namespace engine
