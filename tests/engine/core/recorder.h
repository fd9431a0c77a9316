/*
 * Gives the core tests a probe whose callbacks append "Label.Call" to a journal owned by the test,
 * so the order of entries is the order of calls across all Recorders sharing it. The two counters
 * serve tests that need only numbers.
 */
#pragma once
// A component that writes every life-cycle call it receives to a shared journal.

#include <engine/core/component.h>

#include <string>
#include <vector>

namespace test {

using Journal = std::vector<std::string>;

class Recorder : public engine::Component {
  public:
    explicit Recorder(Journal& journal, std::string label = {})
        : journal_(&journal), label_(std::move(label)) {
        // Reads the owner inside the constructor, so a Recorder must be made through AddComponent.
        if (label_.empty()) {
            label_ = gameObject().Name();
        }
    }

    int updates = 0;
    int fixedUpdates = 0;

  protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override {
        ++fixedUpdates;
        Note("FixedUpdate");
    }
    void Update() override {
        ++updates;
        Note("Update");
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationFocus(bool f) override { Note(f ? "Focus:true" : "Focus:false"); }
    void OnApplicationPause(bool p) override { Note(p ? "Pause:true" : "Pause:false"); }

    void Note(const char* what) { journal_->push_back(label_ + "." + what); }

  private:
    // Not owned, and written to as late as OnDestroy, so the journal must outlive the component.
    Journal* journal_;
    std::string label_;
};

}  // namespace test
