#pragma once
// The install bookkeeping record, "AnalyticsData.sav": when the game was installed and which
// once-per-install events went out. Its flags only ever go from false to true.
//
// The install time is the time the record was first created: the defaults are set from the clock before
// every load, and a saved file overwrites them, so only a first start (no file) keeps the clock's value.
// Ownership: the DataContainer it is registered with; the clock must outlive it.

#include <fw/analytics/analytics.h>
#include <fw/data/saveable_base.h>

#include <cstdint>
#include <string_view>

namespace fw::analytics {

class AnalyticsData final : public data::Saveable<AnalyticsData> {
  public:
    static constexpr std::string_view kTypeName = "Core.Data.AnalyticsData";

    explicit AnalyticsData(const IUtcClock& clock) : clock_(&clock) { InitDefaultData(); }

    std::int64_t _installTime = 0;
    bool isInstallTracked = false;
    bool isInstallAsoTracked = false;
    bool isDayOneRetentionTracked = false;

    void InitDefaultData() override {
        _installTime = clock_->NowUnixMillis();
        isInstallTracked = false;
        isInstallAsoTracked = false;
        isDayOneRetentionTracked = false;
    }

    template <class V>
    void Fields(V& v) {
        v("installTime", _installTime);
        v("isInstallTracked", isInstallTracked);
        v("isInstallAsoTracked", isInstallAsoTracked);
        v("isDayOneRetentionTracked", isDayOneRetentionTracked);
    }

    std::int64_t InstallTime() const { return _installTime; }
    bool IsInstallTracked() const { return isInstallTracked; }
    bool IsInstallAsoTracked() const { return isInstallAsoTracked; }
    bool IsDayOneRetentionTracked() const { return isDayOneRetentionTracked; }

    // Each runs the action, then sets its flag.
    template <class F>
    void TrackInstall(F&& action) {
        action();
        isInstallTracked = true;
    }
    template <class F>
    void TrackInstallAso(F&& action) {
        action();
        isInstallAsoTracked = true;
    }
    template <class F>
    void TrackDayOneRetention(F&& action) {
        action();
        isDayOneRetentionTracked = true;
    }

  private:
    const IUtcClock* clock_;
};

}  // namespace fw::analytics
